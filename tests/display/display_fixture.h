// Shared set-up of the display tests: the product's state as at start on a fresh stand-in
// (HostTest), a main window, and helpers that read what the display did.
#pragma once

#include "app/framework.h"
#include "display/cddraw.h"
#include "display/palette.h"
#include "images/images.h"
#include "tests/support/fixture.h"
#include "tests/support/sound_state.h"
#include "tests/support/text.h"
#include "tests/support/windows.h"

#include <cstring>
#include <new>
#include <regex>
#include <string>
#include <vector>

namespace display_test {

using testing_support::Cp932;

// PaletteColors as the program starts with it (constant-initialised, so read before any test).
inline const std::vector<COLORREF> kBuiltInColors(PaletteColors, PaletteColors + 256);

// What static termination does to the display object, followed by a new one as static
// initialisation makes it, so the global stays usable.
inline void TerminateDisplay() {
    g_DSound.ReleaseAll(); // the sound device goes before the display
    g_DDraw.~CDDraw();
    new (&g_DDraw) CDDraw();
}

class DisplayTest : public HostTest {
  protected:
    void SetUp() override { HostTest::SetUp(); }
    // Every scenario ends as the program does: after static termination nothing of the
    // display may be left alive.
    void TearDown() override {
        ReleaseAllSlots(); // as WM_DESTROY does in a whole run
        TerminateDisplay();
        EXPECT_EQ(DisplayObjects(), std::vector<std::string>{}) << "left alive after the scenario";
    }

    // The main window as the shell makes it before the display starts: visible, 640 x 480.
    HWND MakeMainWindow() {
        AppState.hWnd = testing_support::MakeWindow("DisplayTest", testing_support::PlainProc, "t",
                                                    WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
        EXPECT_NE(AppState.hWnd, nullptr);
        return AppState.hWnd;
    }

    // Desktop, main window and CDDraw::Init; the journal then starts empty.
    int StartDisplay(int desktopBpp) {
        host::SetDesktop(1024, 768, desktopBpp);
        MakeMainWindow();
        host::ClearJournal();
        return g_DDraw.Init();
    }

    // The client area in screen coordinates, as WM_MOVE keeps it.
    static void TrackClientRect() {
        RECT r;
        GetClientRect(AppState.hWnd, &r);
        POINT tl = {r.left, r.top}, br = {r.right, r.bottom};
        ClientToScreen(AppState.hWnd, &tl);
        ClientToScreen(AppState.hWnd, &br);
        AppState.clientRect = RECT{tl.x, tl.y, br.x, br.y};
    }

    static std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (auto& box : host::MessageBoxes())
            out.push_back(box.text);
        return out;
    }
    static std::vector<std::string> DebugLines(size_t from = 0) {
        const auto& all = host::DebugOutput();
        return std::vector<std::string>(all.begin() + (long)std::min(from, all.size()), all.end());
    }
    static std::vector<std::string> Cp932All(const std::vector<std::string>& utf8) {
        std::vector<std::string> out;
        for (auto& s : utf8)
            out.push_back(Cp932(s));
        return out;
    }
    // Live objects of the display's kinds (windows, icons and the like left out).
    static std::vector<std::string> DisplayObjects() {
        std::vector<std::string> out;
        for (auto& o : host::LiveObjectList())
            for (const char* kind :
                 {"DirectDraw#", "Surface#", "Clipper#", "DDPalette#", "Region#", "DC#"})
                if (o.compare(0, strlen(kind), kind) == 0) out.push_back(o);
        return out;
    }
    // Journal lines with one of the prefixes, device-context serials blanked ("hdc").
    static std::vector<std::string> Calls(const std::vector<std::string>& prefixes, int from = 0) {
        static const std::regex hdc("hdc#[0-9]+");
        std::vector<std::string> out;
        const auto& j = host::Journal();
        for (size_t i = (size_t)from; i < j.size(); ++i)
            for (auto& p : prefixes)
                if (j[i].compare(0, p.size(), p) == 0) {
                    out.push_back(std::regex_replace(j[i], hdc, "hdc"));
                    break;
                }
        return out;
    }
    static int Count(const std::string& prefix) { return (int)host::JournalWith(prefix).size(); }
};

} // namespace display_test
