// The display as the shell drives it: the whole run, reactivation after the display was taken,
// palette realisation, the menu loop and painting.
#include "app/shell.h"
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

const char* kBufferLost = u8"BUFFER LOST:スクリーンバッファを再構築します。\n";

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class DisplayInShell : public DisplayTest {
  protected:
    // WinMain's start-up up to the frame loop.
    int StartSaver(int desktopBpp) {
        host::SetDesktop(1024, 768, desktopBpp);
        host::SetCommandLine({"/s"});
        InitFramework();
        if (!CreateMainWindow(host::Instance())) return 0;
        if (!g_DDraw.Init()) return 0;
        InitApplication();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        host::ClearJournal();
        return 1;
    }
    // Another run in the same test, from a fresh start, on that platform's stand-in.
    int RestartSaver(host::Platform platform, int desktopBpp) {
        TerminateDisplay();
        ResetProductState();
        host::Reset();
        host::SetPlatform(platform);
        return StartSaver(desktopBpp);
    }
};

TEST_F(DisplayInShell, ARunPresentsBlackFramesAndLeavesNothingBehindAfterTermination) {
    host::RemoveBitmapResource("TEST1"); // no sprites: the frames stay black
    host::SetDesktop(1024, 768, 16);
    host::SetCommandLine({"/s"});
    host::At(1000, [] {
        if (IsWindow(AppState.hWnd)) host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
    int clear = host::JournalFind("IDirectDrawSurface::Blt(0, 0, 0, 0x1000400, {fill 0})");
    int firstFlip = host::JournalFind("IDirectDrawSurface::Flip(0, 0x1)");
    EXPECT_NE(clear, -1);
    EXPECT_GT(firstFlip, clear);
    EXPECT_EQ(host::JournalFind("IDirectDrawSurface::Flip(", firstFlip + 1) != -1, true);
    EXPECT_TRUE(Messages().empty());
    host::Image screen = host::ScreenImage();
    EXPECT_EQ(screen.width, 640);
    bool black = true;
    for (uint32_t p : screen.pixels)
        black = black && p == 0;
    EXPECT_TRUE(black);

    TerminateDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
    host::ScreenMode m = host::CurrentScreenMode();
    EXPECT_TRUE(m.width == 1024 && m.height == 768 && m.bpp == 16);
}

TEST_F(DisplayInShell, ReactivationWithIntactSurfacesOnlyResumes) {
    ASSERT_EQ(StartSaver(16), 1);
    // A box of the program's own takes activation and gives it back; the application stays
    // active, so the display stays exclusive.
    int activeWhileOpen = -1;
    host::SetMessageBoxHandler([&](const host::MessageBoxRecord&, int) {
        activeWhileOpen = AppState.active;
        return true;
    });
    size_t lines = host::DebugOutput().size();
    MessageBoxA(AppState.hWnd, "", "", MB_OK);
    EXPECT_EQ(activeWhileOpen, 0);
    EXPECT_EQ(AppState.active, 1);
    EXPECT_EQ(DebugLines(lines), std::vector<std::string>{});
    EXPECT_EQ(Count("IDirectDrawSurface::IsLost()"), 1);
    EXPECT_EQ(Count("IDirectDrawSurface::Restore()"), 0);
}

struct TakeoverCase {
    const char* name;
    host::Platform platform;
    host::ScreenMode taken; // the other program's mode
    bool restoresItself;
};
const TakeoverCase kTakeovers[] = {
    // Windows' DirectDraw restores the window as it sets the mode again.
    {"Windows, 800x600", host::Platform::Windows, {800, 600, 16}, false},
    {"Windows, 640x480", host::Platform::Windows, {640, 480, 16}, false},
    // Wine's leaves it minimised, with the desktop's size it had when it was minimised.
    {"Wine, 800x600", host::Platform::Wine, {800, 600, 16}, true},
    {"Wine, 640x480", host::Platform::Wine, {640, 480, 16}, true},
};

TEST_F(DisplayInShell, AfterAnotherProgramHadTheDisplayTheSaverComesBackFullScreenOnce) {
    for (const TakeoverCase& c : kTakeovers) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RestartSaver(c.platform, 16), 1);
        HWND hwnd = AppState.hWnd;
        IDirectDrawSurface* primary = g_DDraw.primary;
        host::WindowInfo info;
        ASSERT_TRUE(host::GetWindowInfo(hwnd, &info));
        EXPECT_EQ(RectText(info.rect), RectText({0, 0, 640, 480})); // the mode change sized it

        host::TakeDisplay(c.taken);
        EXPECT_EQ(AppState.active, 0);
        EXPECT_TRUE(IsIconic(hwnd));
        EXPECT_EQ(g_DDraw.primary->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(ImageSlots[256].surface->IsLost(), DD_OK); // system memory stays
        EXPECT_EQ(g_DDraw.Present(), 0);                     // presentation fails quietly meanwhile
        host::ScreenMode taken = host::CurrentScreenMode();
        EXPECT_EQ(taken.width * 10000 + taken.height * 10 + taken.bpp / 8,
                  c.taken.width * 10000 + c.taken.height * 10 + c.taken.bpp / 8);

        size_t lines = host::DebugOutput().size();
        host::ClearJournal();
        host::GiveBackDisplay();
        EXPECT_EQ(AppState.active, 1);
        EXPECT_FALSE(IsIconic(hwnd));
        // The whole screen again, not the size the window had while the saver was away.
        ASSERT_TRUE(host::GetWindowInfo(hwnd, &info));
        EXPECT_EQ(RectText(info.rect), RectText({0, 0, 640, 480}));
        EXPECT_EQ(Count("ShowWindow(" + host::Name(hwnd) + ", 9)"), c.restoresItself ? 1 : 0);
        // One reactivation: one loss found, one restore of the chain, nothing made anew.
        EXPECT_EQ(DebugLines(lines), Cp932All({kBufferLost}));
        EXPECT_EQ(Count("IDirectDrawSurface::IsLost()"), 1);
        EXPECT_EQ(Count("IDirectDrawSurface::Restore()"), 2);
        EXPECT_EQ(Count("IDirectDraw::SetDisplayMode("), 0);
        EXPECT_EQ(g_DDraw.primary, primary);
        host::ScreenMode back = host::CurrentScreenMode();
        EXPECT_EQ(back.width * 10000 + back.height * 10 + back.bpp / 8, 6404802);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);

        host::WriteSurfacePixel(g_DDraw.back, 1, 1, 0xBEEF);
        AppState.frameProc = nullptr; // the presentation alone, no scene drawn over the pixel
        EXPECT_EQ(RunFrame(), 1);
        EXPECT_EQ(host::ScreenImage().Pixel(1, 1), 0xBEEFu); // presenting works again
    }
}

TEST_F(DisplayInShell, AfterTheDisplayCameBackARestingMouseDoesNotEndTheSaverAMoveDoes) {
    for (const TakeoverCase& c : kTakeovers) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RestartSaver(c.platform, 16), 1);
        HWND hwnd = AppState.hWnd;
        SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
        host::TakeDisplay(c.taken);
        host::GiveBackDisplay();
        EXPECT_EQ(firstMouseX, 0); // the mode changed twice under the cursor
        // Wine reports where the resting cursor now is in the window, which need not be where
        // it was before; from there on it is compared with that.
        SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(512, 384));
        SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(512, 384));
        SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(530, 384)); // along x alone
        EXPECT_EQ(AppState.mouseMoved, 0);
        SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(530, 400));
        EXPECT_EQ(AppState.mouseMoved, 1);
    }
}

// The palette is realised as the window is activated, before WM_ACTIVATE restores the primary:
// the new palette cannot be attached then, and the screen keeps the colours it had.
TEST_F(DisplayInShell, ThePaletteRealisedWhileThePrimaryIsLostLeavesTheColoursOnScreen) {
    struct Row {
        const char* name;
        host::Platform platform;
        int bpp;
        int palettesMade;
    };
    const Row rows[] = {
        {"Windows, 8-bit", host::Platform::Windows, 8, 1},
        {"Windows, 16-bit", host::Platform::Windows, 16, 0}, // not a palette display
        {"Wine, 8-bit", host::Platform::Wine, 8, 1},
        {"Wine, 16-bit", host::Platform::Wine, 16, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(RestartSaver(row.platform, row.bpp), 1);
        host::TakeDisplay();
        host::ClearJournal();
        host::GiveBackDisplay();
        EXPECT_EQ(Count("IDirectDraw::CreatePalette("), row.palettesMade);
        int realised = host::JournalFind("WndProc(" + host::Name(AppState.hWnd) + ", 0x030f");
        int activated = host::JournalFind("WndProc(" + host::Name(AppState.hWnd) + ", 0x0006");
        EXPECT_EQ(realised != -1, row.palettesMade == 1);
        if (realised != -1) {
            EXPECT_LT(realised, activated);
        }
        EXPECT_EQ(AppState.active, 1);
        EXPECT_TRUE(Messages().empty()); // a palette that cannot be attached is no failure
        if (row.bpp == 8) {
            std::vector<PALETTEENTRY> shown = host::ScreenImage().palette;
            ASSERT_EQ(shown.size(), 256u);
            for (int i = 10; i <= 246; ++i)
                EXPECT_EQ(
                    RGB(shown[(size_t)i].peRed, shown[(size_t)i].peGreen, shown[(size_t)i].peBlue),
                    PaletteColors[i])
                    << "entry " << i;
        }
        RequestClose();
        TerminateDisplay();
        EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
    }
}

TEST_F(DisplayInShell, ReactivationRebuildsTheDisplayWhenItsMemoryCannotComeBack) {
    for (const TakeoverCase& c : kTakeovers) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RestartSaver(c.platform, 16), 1);
        host::SetSurfaceRestoreFails(true);
        host::TakeDisplay(c.taken);
        size_t lines = host::DebugOutput().size();
        host::ClearJournal();
        host::GiveBackDisplay();
        EXPECT_EQ(AppState.active, 1);
        EXPECT_EQ(DebugLines(lines),
                  Cp932All({kBufferLost, u8"[Primary Display Driver]を使用します\n",
                            u8"現在のディスプレイモードは16bitカラーです\n",
                            u8"16bitカラーで起動します\n"}));
        EXPECT_TRUE(Messages().empty());
        // The mode set once more, by the new object.
        EXPECT_EQ(Calls({"IDirectDraw::SetDisplayMode("}),
                  std::vector<std::string>{"IDirectDraw::SetDisplayMode(640, 480, 16)"});
        // The new primary and back buffer, and the work buffer made again on the new object.
        EXPECT_EQ(DisplayObjects(),
                  (std::vector<std::string>{"DirectDraw#2", "Region#2", "Surface#4", "Surface#5",
                                            "Surface#6"}));
        EXPECT_TRUE(IsWindow(AppState.hWnd));
        EXPECT_FALSE(IsIconic(AppState.hWnd));
        host::WindowInfo info;
        ASSERT_TRUE(host::GetWindowInfo(AppState.hWnd, &info));
        EXPECT_EQ(RectText(info.rect), RectText({0, 0, 640, 480}));
    }
}

TEST_F(DisplayInShell, AFailedRebuildIsReportedAndClosesTheWindow) {
    ASSERT_EQ(StartSaver(16), 1);
    host::TakeDisplay(); // not given back: the exclusive level is refused
    host::SwitchBack();  // the user comes back meanwhile
    EXPECT_EQ(Messages(), Cp932All({u8"強調レベルの設定に失敗しました",
                                    u8"バッファが復元できません\nアプリケーションを終了します\n"}));
    EXPECT_FALSE(IsWindow(AppState.hWnd));
    EXPECT_EQ(AppState.closing, 0); // the close was sent directly
    EXPECT_EQ(AppState.active, 1);  // the remaining steps still ran
    EXPECT_EQ(RunFrame(), 0);       // WM_QUIT: no further frame
    TerminateDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

TEST_F(DisplayInShell, PaletteRealisationBuildsANewPaletteFromTheStoredColours) {
    ASSERT_EQ(StartSaver(8), 1);
    PaletteColors[100] = RGB(1, 2, 3);
    EXPECT_EQ(SendMessageA(AppState.hWnd, WM_QUERYNEWPALETTE, 0, 0), 0);
    EXPECT_EQ(Calls({"IDirectDrawPalette::", "IDirectDraw::CreatePalette",
                     "IDirectDrawSurface::SetPalette"}),
              (std::vector<std::string>{"IDirectDrawPalette::Release()",
                                        "IDirectDraw::CreatePalette(0x4)",
                                        "IDirectDrawSurface::SetPalette(ddpal#2)"}));
    EXPECT_EQ(host::ScreenImage().palette[100].peBlue, 3);
    EXPECT_EQ(DisplayObjects().size(), 6u); // dd, two surfaces, work buffer, region, one palette
}

TEST_F(DisplayInShell, APaletteThatCannotBeRebuiltClosesTheWindow) {
    ASSERT_EQ(StartSaver(8), 1);
    host::FailCall("IDirectDraw::CreatePalette", DDERR_OUTOFMEMORY);
    EXPECT_EQ(SendMessageA(AppState.hWnd, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_EQ(Messages(),
              Cp932All({u8"パレットの作成に失敗しました", u8"パレットの復帰に失敗しました"}));
    EXPECT_EQ(AppState.closing, 1);
    EXPECT_FALSE(IsWindow(AppState.hWnd));
}

TEST_F(DisplayInShell, APaletteRealisedInA16BitRunDoesNotOutliveTheProgram) {
    ASSERT_EQ(StartSaver(16), 1);
    EXPECT_EQ(SendMessageA(AppState.hWnd, WM_QUERYNEWPALETTE, 0, 0), 0);
    ASSERT_NE(g_DDraw.palette, nullptr);
    RequestClose();
    TerminateDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

TEST_F(DisplayInShell, TheMenuLoopShowsTheGdiSurfaceAndHoldsPresentationBack) {
    ASSERT_EQ(StartSaver(16), 1);
    host::WriteSurfacePixel(g_DDraw.primary, 0, 0, 0x0001); // the GDI surface is in front
    ASSERT_EQ(RunFrame(), 1);                               // now the other buffer is
    ASSERT_NE(host::ScreenImage().Pixel(0, 0), 0x0001u);
    SendMessageA(AppState.hWnd, WM_ENTERMENULOOP, 0, 0);
    EXPECT_EQ(g_DDraw.paused, 1);
    EXPECT_EQ(host::ScreenImage().Pixel(0, 0), 0x0001u);
    host::ClearJournal();
    EXPECT_EQ(RunFrame(), 1);
    EXPECT_EQ(Count("IDirectDrawSurface::Flip"), 0);
    SendMessageA(AppState.hWnd, WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(RunFrame(), 1);
    EXPECT_EQ(Count("IDirectDrawSurface::Flip"), 1);
}

TEST_F(DisplayInShell, PaintingInFullScreenPresentsNothing) {
    ASSERT_EQ(StartSaver(16), 1);
    SendMessageA(AppState.hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
    ASSERT_EQ(AppState.active, 0);
    InvalidateRect(AppState.hWnd, nullptr, FALSE);
    host::ClearJournal();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    EXPECT_NE(host::JournalFind("WndProc(hwnd#1, 0x000f"), -1);
    EXPECT_EQ(Count("IDirectDrawSurface::Flip"), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::Blt"), 0);
}

} // namespace
} // namespace display_test
