// Fixture of the shell's tests: a fresh stand-in, the framework state zeroed, the display
// object's fields the shell reads set to "no DirectDraw yet", and helpers to start up.
#pragma once

#include "app/framework.h"
#include "app/shell.h"
#include "display/cddraw.h"
#include "images/images.h"
#include "tests/support/fixture.h"
#include "tests/support/sound_state.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

class ShellTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        InitFramework();
    }
    void TearDown() override {
        ReleaseAllSlots();
        ResetDisplay();
    }

    // Another run in the same test: the product's state as at start, on a fresh stand-in.
    static void Restart() {
        ResetProductState();
        host::Reset();
        InitFramework();
    }

    // A DirectDraw object at the normal level, all the shell's start-up needs of the display
    // (InitApplication makes the work buffer on it); no surfaces, not ready.
    static void GiveDirectDraw() {
        ASSERT_EQ(DirectDrawCreate(nullptr, &g_DDraw.dd, nullptr), DD_OK);
        ASSERT_EQ(g_DDraw.dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }

    // Releases what the display object holds, as static termination does, and starts a new
    // one as static initialisation makes it.
    static void ResetDisplay() {
        ResetSoundState(); // the sound goes first at static termination
        g_DDraw.~CDDraw();
        new (&g_DDraw) CDDraw();
    }

    // CreateMainWindow with the screen saver's run switch; the main window or null.
    static HWND StartMainWindow() {
        host::SetCommandLine({"/s"});
        if (!CreateMainWindow(host::Instance())) return nullptr;
        return AppState.hWnd;
    }

    // The main window as it runs: created, the application set up, DirectDraw "ready".
    static HWND StartRunning() {
        HWND w = StartMainWindow();
        GiveDirectDraw();
        InitApplication();
        g_DDraw.ready = 1;
        return w;
    }

    // Lines of the journal that start with `prefix`, from the last ClearJournal on.
    static std::vector<std::string> Lines(const std::string& prefix) {
        return host::JournalWith(prefix);
    }

    static std::string Def(HWND hwnd, const char* rest) {
        return "DefWindowProcA(" + host::Name(hwnd) + ", " + rest + ")";
    }
    static bool Has(const std::string& line) { return host::JournalFind(line) != -1; }
    static bool ReachedDefault(HWND hwnd, UINT msg) {
        char prefix[64];
        snprintf(prefix, sizeof prefix, "DefWindowProcA(%s, 0x%04x,", host::Name(hwnd).c_str(),
                 msg);
        return host::JournalFind(prefix) != -1;
    }
};
