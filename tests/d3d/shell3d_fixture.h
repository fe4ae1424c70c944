// The shell's fixture with the 3D object reset too, before and after each test.
#pragma once

#include "d3d/cd3d.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/d3d_state.h"

class Shell3DTest : public ShellTest {
  protected:
    void SetUp() override {
        ResetD3DState();
        ShellTest::SetUp();
    }
    void TearDown() override {
        ResetD3DState();
        ShellTest::TearDown();
    }

    // WinMain with /s, ended by Escape at `escapeAt`.
    static int RunWinMain(DWORD escapeAt = 1000) {
        host::SetCommandLine({"/s"});
        host::At(escapeAt, [] {
            if (IsWindow(AppState.hWnd)) host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        host::ClearJournal();
        return WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    }
    // What static termination releases, in its order: CD3D goes before CDDraw.
    static void StaticTermination() {
        ResetD3DState();
        ResetDisplay();
    }
};
