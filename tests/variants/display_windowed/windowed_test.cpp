// A windowed start (StartFullScreen 0) with an 800 x 600 client area over the 640 x 480 mode.
#include "app/shell.h"
#include "tests/display/display_fixture.h"

#include <cstdio>

namespace display_test {
namespace {

class DisplayWindowed : public DisplayTest {
  protected:
    static const DWORD kStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    static SIZE OuterSize() {
        RECT r = {0, 0, 800, 600};
        AdjustWindowRectEx(&r, kStyle, FALSE, 0);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
    static std::string Line(const char* fmt, long a, long b, long c, long d) {
        char buf[128];
        snprintf(buf, sizeof buf, fmt, a, b, c, d);
        return buf;
    }
};

TEST_F(DisplayWindowed, TheWindowGetsACaptionAnd800x600ClientCentredOnTheScreen) {
    SIZE outer = OuterSize();
    ASSERT_EQ(StartDisplay(16), 1);
    EXPECT_EQ(Calls({"DirectDraw", "IDirectDraw"}),
              (std::vector<std::string>{
                  "DirectDrawEnumerateA()",
                  "DirectDrawCreate(0)",
                  "IDirectDraw::GetCaps(380, 0)",
                  "IDirectDraw::SetCooperativeLevel(hwnd#1, 0x8)",
                  "IDirectDraw::CreateSurface({flags 0x1, caps 0x200})",
                  "IDirectDraw::CreateSurface({flags 0x7, caps 0x40, 640x480})",
                  "IDirectDraw::CreateClipper(0)",
                  "IDirectDrawClipper::SetHWnd(0, hwnd#1)",
                  "IDirectDrawSurface::SetClipper(clip#1)",
                  "IDirectDrawSurface::GetPixelFormat()",
                  "IDirectDrawSurface::GetDC()",
                  "IDirectDrawSurface::ReleaseDC(hdc)",
              }));
    EXPECT_EQ(GetWindowLongA(AppState.hWnd, GWL_STYLE), (LONG)kStyle);
    EXPECT_EQ(host::JournalWith("AdjustWindowRectEx("),
              std::vector<std::string>{"AdjustWindowRectEx({0, 0, 800, 600}, 0x90ca0000, 0, 0x0)"});
    std::vector<std::string> moves = host::JournalWith("SetWindowPos(");
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], Line("SetWindowPos(hwnd#1, 0x0, %ld, %ld, %ld, %ld, 0x16)", 0, 0, outer.cx,
                             outer.cy));
    EXPECT_NE(moves[1].find(", 0, 0, 0, 0, 0x13)"), std::string::npos) << moves[1];
    EXPECT_EQ(moves[2], Line("SetWindowPos(hwnd#1, 0x0, %ld, %ld, %ld, %ld, 0x15)",
                             (1024 - outer.cx) / 2, (768 - outer.cy) / 2, 0, 0));
    RECT client;
    GetClientRect(AppState.hWnd, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);

    EXPECT_EQ(g_DDraw.coopFlags, (DWORD)DDSCL_NORMAL);
    EXPECT_EQ(g_DDraw.modeLocked, 0);
    EXPECT_NE(g_DDraw.clipper, nullptr);
    host::Image primary = host::SurfaceImage(g_DDraw.primary);
    EXPECT_TRUE(primary.width == 1024 && primary.height == 768 && primary.bpp == 16);
    host::Image back = host::SurfaceImage(g_DDraw.back);
    EXPECT_TRUE(back.width == 640 && back.height == 480 && back.bpp == 16);
    EXPECT_EQ(Count("IDirectDraw::SetDisplayMode"), 0);
}

TEST_F(DisplayWindowed, AWindowLargerThanTheScreenGetsANegativePositionRoundedTowardZero) {
    host::SetDesktop(640, 480, 16);
    MakeMainWindow();
    ASSERT_EQ(g_DDraw.Init(), 1);
    SIZE outer = OuterSize();
    RECT r;
    GetWindowRect(AppState.hWnd, &r);
    EXPECT_EQ(r.left, (640 - outer.cx) / 2);
    EXPECT_EQ(r.top, (480 - outer.cy) / 2);
    EXPECT_LT(r.top, 0);
}

TEST_F(DisplayWindowed, PresentStretchesTheBackBufferIntoTheClientAreaWhereverTheWindowIs) {
    ASSERT_EQ(StartDisplay(16), 1);
    TrackClientRect();
    const RECT c = AppState.clientRect;
    ASSERT_EQ(c.right - c.left, 800);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x7777;
    g_DDraw.back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    host::WriteSurfacePixel(g_DDraw.back, 0, 0, 0x1111);
    host::WriteSurfacePixel(g_DDraw.back, 639, 479, 0x2222);
    host::WriteSurfacePixel(g_DDraw.back, 320, 240, 0x3333);
    host::ClearJournal();
    EXPECT_EQ(g_DDraw.Present(), 1);
    char blt[128];
    snprintf(blt, sizeof blt, "IDirectDrawSurface::Blt({%d, %d, %d, %d}, surf#2, 0, 0x1000000, 0)",
             c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(host::Journal(), std::vector<std::string>{blt});
    host::Image s = host::ScreenImage();
    EXPECT_EQ(s.Pixel(c.left, c.top), 0x1111u);
    EXPECT_EQ(s.Pixel(c.left + 1, c.top), 0x1111u); // 800 over 640: stretched
    EXPECT_EQ(s.Pixel(c.right - 1, c.bottom - 1), 0x2222u);
    EXPECT_EQ(s.Pixel(c.left + 400, c.top + 300), 0x3333u);
    EXPECT_EQ(s.Pixel(c.left + 2, c.top + 2), 0x7777u);
    EXPECT_EQ(s.Pixel(c.left - 1, c.top), 0u);
    EXPECT_EQ(s.Pixel(c.left, c.bottom), 0u);

    // Moved (WM_MOVE keeps clientRect): the picture goes with the window.
    SetWindowPos(AppState.hWnd, nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    TrackClientRect();
    EXPECT_EQ(g_DDraw.Present(), 1);
    s = host::ScreenImage();
    EXPECT_EQ(s.Pixel(AppState.clientRect.left, AppState.clientRect.top), 0x1111u);
    EXPECT_EQ(s.Pixel(AppState.clientRect.right - 1, AppState.clientRect.bottom - 1), 0x2222u);
}

TEST_F(DisplayWindowed, TheVerticalBlankWaitPrecedesTheBlitWhenAskedFor) {
    ASSERT_EQ(StartDisplay(16), 1);
    TrackClientRect();
    g_DDraw.waitVBlank = 1;
    host::ClearJournal();
    g_DDraw.Present();
    ASSERT_EQ(host::Journal().size(), 2u);
    EXPECT_EQ(host::Journal()[0], "IDirectDraw::WaitForVerticalBlank(0x1, 0)");
}

struct WindowedFailure {
    const char* call;
    int nth;
    const char* message;
};

TEST_F(DisplayWindowed,
       EveryFailureOfTheWindowedArrangementIsReportedAndItsLeftoversReleasedLater) {
    const WindowedFailure cases[] = {
        {"IDirectDraw::CreateSurface", 1, u8"フロントバッファの作成に失敗しました"},
        {"IDirectDraw::CreateSurface", 2, u8"オフスクリーンバッファの作成に失敗しました"},
        {"IDirectDraw::CreateClipper", 1, u8"クリッパーの作成に失敗しました"},
        {"IDirectDrawClipper::SetHWnd", 1, u8"クリッパーの関連付けに失敗しました"},
        {"IDirectDrawSurface::SetClipper", 1, u8"フロントバッファがクリッパーを拒否しました"},
    };
    for (const WindowedFailure& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " #" << c.nth);
        TearDown();
        SetUp();
        host::FailCall(c.call, DDERR_GENERIC, c.nth);
        EXPECT_EQ(StartDisplay(16), 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{Cp932(c.message)});
        EXPECT_EQ(g_DDraw.ready, 0);
        TerminateDisplay();
        EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
        EXPECT_EQ(Count("IDirectDraw::RestoreDisplayMode"), 0);
    }
}

TEST_F(DisplayWindowed, AWindowKeepsTheDesktopDepth) {
    for (int bpp : {8, 24, 32}) {
        SCOPED_TRACE(bpp);
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(bpp), 1);
        EXPECT_EQ(g_DDraw.bpp, bpp);
        EXPECT_EQ(g_DDraw.coopFlags, (DWORD)DDSCL_NORMAL);
        EXPECT_EQ(g_DDraw.modeLocked, 0);
        EXPECT_EQ(g_DDraw.palette != nullptr, bpp == 8);
        EXPECT_EQ(host::SurfaceImage(g_DDraw.back).bpp, bpp);
    }
}

TEST_F(DisplayWindowed, ReleasingTheWindowedArrangementLeavesTheDisplayModeAlone) {
    ASSERT_EQ(StartDisplay(16), 1);
    host::ClearJournal();
    TerminateDisplay();
    EXPECT_EQ(
        Calls({"IDirect", "DeleteObject"}),
        (std::vector<std::string>{"DeleteObject(hrgn#1)", "IDirectDrawClipper::Release()",
                                  "IDirectDrawSurface::Release()", "IDirectDrawSurface::Release()",
                                  "IDirectDraw::Release()"}));
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

TEST_F(DisplayWindowed, AnInactiveWindowIsRepaintedFromTheBackBuffer) {
    host::SetDesktop(1024, 768, 16);
    host::SetCommandLine({"/s"});
    InitFramework();
    ASSERT_EQ(CreateMainWindow(host::Instance()), 1);
    ASSERT_EQ(g_DDraw.Init(), 1);
    InitApplication();
    host::WriteSurfacePixel(g_DDraw.back, 0, 0, 0x4321);
    host::SwitchAway();
    ASSERT_EQ(AppState.active, 0);
    InvalidateRect(AppState.hWnd, nullptr, FALSE);
    host::ClearJournal();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    EXPECT_EQ(Count("IDirectDrawSurface::Blt("), 1);
    EXPECT_EQ(host::ScreenImage().Pixel(AppState.clientRect.left, AppState.clientRect.top),
              0x4321u);
    // Active, the frames present; painting does not.
    host::SwitchBack();
    InvalidateRect(AppState.hWnd, nullptr, FALSE);
    host::ClearJournal();
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    EXPECT_EQ(Count("IDirectDrawSurface::Blt("), 0);
}

} // namespace
} // namespace display_test
