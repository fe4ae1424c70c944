// NoModeToggle 0: Alt+Enter switches a running display between full-screen and a window.
#include "app/shell.h"
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class DisplayToggle : public DisplayTest {
  protected:
    // The shell's start on a desktop of that depth, as far as the first frame.
    static void StartRunning(int desktopBpp) {
        host::SetDesktop(1024, 768, desktopBpp);
        host::SetCommandLine({"/s"});
        InitFramework();
        ASSERT_EQ(CreateMainWindow(host::Instance()), 1);
        ASSERT_EQ(g_DDraw.Init(), 1);
        InitApplication();
    }
};

TEST_F(DisplayToggle, AltEnterRebuildsTheOtherArrangementWithoutChoosingTheModeAgain) {
    ASSERT_NO_FATAL_FAILURE(StartRunning(16));
    ASSERT_TRUE(GetWindowLongA(AppState.hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    host::ClearJournal();

    SendMessageA(AppState.hWnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
    EXPECT_EQ(Calls({"IDirect", "DeleteObject"}),
              (std::vector<std::string>{
                  "DeleteObject(hrgn#1)",
                  "IDirectDrawSurface::Release()",
                  "IDirectDrawSurface::Release()",
                  "IDirectDraw::RestoreDisplayMode()",
                  "IDirectDraw::SetCooperativeLevel(hwnd#1, 0x8)",
                  "IDirectDraw::CreateSurface({flags 0x1, caps 0x200})",
                  "IDirectDraw::CreateSurface({flags 0x7, caps 0x40, 640x480})",
                  "IDirectDraw::CreateClipper(0)",
                  "IDirectDrawClipper::SetHWnd(0, hwnd#1)",
                  "IDirectDrawSurface::SetClipper(clip#1)",
              }));
    EXPECT_EQ(g_DDraw.ready, 1);
    EXPECT_EQ(g_DDraw.coopFlags, g_DDraw.coopWindowed);
    EXPECT_EQ(g_DDraw.clipRegion, nullptr); // until the mode is chosen again
    EXPECT_EQ(g_DDraw.clipRight, 640);
    EXPECT_EQ(host::CurrentScreenMode().width, 1024);
    RECT client;
    GetClientRect(AppState.hWnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_TRUE(DebugLines(3).empty()) << "the mode is not chosen again";
    EXPECT_FALSE(GetWindowLongA(AppState.hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
        << "the window no longer stays in front of the others, as the exclusive level left it";

    host::ClearJournal();
    SendMessageA(AppState.hWnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
    EXPECT_EQ(Count("IDirectDraw::SetDisplayMode(640, 480, 16)"), 1);
    EXPECT_EQ(Count("IDirectDraw::RestoreDisplayMode()"), 0); // leaving a window changes no mode
    EXPECT_EQ(g_DDraw.coopFlags, g_DDraw.coopFullScreen);
    EXPECT_EQ(g_DDraw.clipper, nullptr);
    EXPECT_EQ(g_DDraw.Present(), 1);
    EXPECT_TRUE(Messages().empty());

    RequestClose();
    TerminateDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

// At 8 bits the switch makes a new primary without our palette: the screen keeps whatever
// colours it has until the next palette realisation builds and attaches the palette again.
TEST_F(DisplayToggle, AtEightBitsTheNewScreenHasNoPaletteUntilItIsRealisedAgain) {
    ASSERT_NO_FATAL_FAILURE(StartRunning(8));
    ASSERT_EQ(g_DDraw.bpp, 8);
    ASSERT_NE(host::SurfacePalette(g_DDraw.primary), nullptr);
    for (const char* arrangement : {"windowed", "full screen again"}) {
        SCOPED_TRACE(arrangement);
        host::ClearJournal();
        SendMessageA(AppState.hWnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
        ASSERT_EQ(g_DDraw.ready, 1);
        EXPECT_EQ(host::SurfacePalette(g_DDraw.primary), nullptr);
        EXPECT_EQ(Count("IDirectDraw::CreatePalette"), 0);
        EXPECT_EQ(Count("IDirectDrawSurface::SetPalette"), 0);

        EXPECT_EQ(SendMessageA(AppState.hWnd, WM_QUERYNEWPALETTE, 0, 0), 0);
        EXPECT_EQ(Count("IDirectDraw::CreatePalette"), 1);
        EXPECT_NE(g_DDraw.palette, nullptr);
        EXPECT_EQ(host::SurfacePalette(g_DDraw.primary), g_DDraw.palette);
    }
    EXPECT_TRUE(Messages().empty());

    RequestClose();
    TerminateDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

} // namespace
} // namespace display_test
