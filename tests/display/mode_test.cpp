// The display object with the shipped settings (full-screen start): construction, device
// choice, mode choice, the full-screen arrangement, failures and releasing.
#include "tests/display/display_fixture.h"

#include <cstddef>

namespace display_test {
namespace {

class DisplayMode : public DisplayTest {};

TEST(DisplayObjectRecord, FieldsKeepTheirOrderAndStartAsConstructed) {
    const size_t offsets[] = {offsetof(CDDraw, dd),           offsetof(CDDraw, primary),
                              offsetof(CDDraw, back),         offsetof(CDDraw, clipper),
                              offsetof(CDDraw, palette),      offsetof(CDDraw, clipRegion),
                              offsetof(CDDraw, bufferCount),  offsetof(CDDraw, coopFlags),
                              offsetof(CDDraw, coopWindowed), offsetof(CDDraw, coopFullScreen),
                              offsetof(CDDraw, ready),        offsetof(CDDraw, modeLocked),
                              offsetof(CDDraw, paused),       offsetof(CDDraw, waitVBlank),
                              offsetof(CDDraw, width),        offsetof(CDDraw, height),
                              offsetof(CDDraw, bpp),          offsetof(CDDraw, clipLeft),
                              offsetof(CDDraw, clipRight),    offsetof(CDDraw, clipTop),
                              offsetof(CDDraw, clipBottom),   offsetof(CDDraw, rop2)};
    for (size_t i = 1; i < sizeof offsets / sizeof offsets[0]; ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << i;

    CDDraw d;
    EXPECT_TRUE(!d.dd && !d.primary && !d.back && !d.clipper && !d.palette && !d.clipRegion);
    EXPECT_EQ(d.coopWindowed, 8u);
    EXPECT_EQ(d.coopFullScreen, 19u);
    EXPECT_EQ(d.rop2, 13);
    const int zeros[] = {d.bufferCount, (int)d.coopFlags, d.ready,     d.modeLocked, d.paused,
                         d.waitVBlank,  d.width,          d.height,    d.bpp,        d.clipLeft,
                         d.clipRight,   d.clipTop,        d.clipBottom};
    for (int v : zeros)
        EXPECT_EQ(v, 0);
}

// The desktop's depth is planes x bits per pixel: a planar display reports its bits per plane.
struct DepthCase {
    int desktop;
    int planes;
    int bpp;
};

class DisplayModeByDepth : public DisplayTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DisplayModeByDepth, AFullScreenStartTakesTheDesktopDepthAt640x480) {
    const DepthCase c = GetParam();
    host::SetDesktop(1024, 768, c.desktop, c.planes);
    g_DDraw.ChooseMode();
    EXPECT_EQ(g_DDraw.width, 640);
    EXPECT_EQ(g_DDraw.height, 480);
    EXPECT_EQ(g_DDraw.bpp, c.bpp);
    EXPECT_EQ(g_DDraw.coopFlags, (DWORD)(DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_FULLSCREEN));
    EXPECT_EQ(g_DDraw.bufferCount, 2);
    EXPECT_EQ(g_DDraw.modeLocked, 0);
    EXPECT_EQ(g_DDraw.clipLeft, 0);
    EXPECT_EQ(g_DDraw.clipRight, 640);
    EXPECT_EQ(g_DDraw.clipTop, 0);
    EXPECT_EQ(g_DDraw.clipBottom, 480);
    EXPECT_NE(g_DDraw.clipRegion, nullptr);
    EXPECT_EQ(DebugLines(), Cp932All({u8"現在のディスプレイモードは" + std::to_string(c.desktop) +
                                          u8"bitカラーです\n",
                                      std::to_string(c.bpp) + u8"bitカラーで起動します\n"}));
    EXPECT_EQ(
        Calls({"GetDC", "GetDeviceCaps", "ReleaseDC", "CreateRectRgn"}),
        (std::vector<std::string>{"GetDC(0)", "GetDeviceCaps(hdc, 14)", "GetDeviceCaps(hdc, 12)",
                                  "ReleaseDC(0, hdc)", "CreateRectRgn(0, 0, 640, 480)"}));
    g_DDraw.SetClipRect(0, 0, 0, 0); // no DirectDraw to release the region with
}

INSTANTIATE_TEST_SUITE_P(Desktops, DisplayModeByDepth,
                         ::testing::Values(DepthCase{8, 1, 8}, DepthCase{16, 1, 16},
                                           DepthCase{24, 1, 24}, DepthCase{32, 1, 32},
                                           DepthCase{16, 2, 16}, DepthCase{32, 4, 32}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             const DepthCase& c = info.param;
                             return std::to_string(c.desktop) + "bit" +
                                    (c.planes > 1 ? "In" + std::to_string(c.planes) + "Planes"
                                                  : "");
                         });

TEST_F(DisplayMode, FullScreenStartMakesAFlipChainAndPresentFlipsIt) {
    ASSERT_EQ(StartDisplay(16), 1);
    EXPECT_EQ(Calls({"DirectDraw", "IDirectDraw", "SetWindowLongA"}),
              (std::vector<std::string>{
                  "DirectDrawEnumerateA()",
                  "DirectDrawCreate(0)",
                  "IDirectDraw::GetCaps(380, 0)",
                  "IDirectDraw::SetCooperativeLevel(hwnd#1, 0x13)",
                  host::JournalWith("SetWindowLongA(").at(0),
                  "IDirectDraw::SetDisplayMode(640, 480, 16)",
                  "IDirectDraw::CreateSurface({flags 0x21, caps 0x218, backbuffers 1})",
                  "IDirectDrawSurface::GetAttachedSurface(0x4)",
                  "IDirectDrawSurface::GetPixelFormat()",
                  "IDirectDrawSurface::GetDC()",
                  "IDirectDrawSurface::ReleaseDC(hdc)",
              }));
    EXPECT_EQ(GetWindowLongA(AppState.hWnd, GWL_STYLE), (LONG)(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(DebugLines(), Cp932All({u8"[Primary Display Driver]を使用します\n",
                                      u8"現在のディスプレイモードは16bitカラーです\n",
                                      u8"16bitカラーで起動します\n"}));
    EXPECT_EQ(AppState.ddDeviceChosen, 1);
    EXPECT_EQ(g_DDraw.ready, 1);
    EXPECT_EQ(g_DDraw.clipper, nullptr);
    EXPECT_EQ(g_DDraw.palette, nullptr);
    host::ScreenMode mode = host::CurrentScreenMode();
    EXPECT_TRUE(mode.width == 640 && mode.height == 480 && mode.bpp == 16);

    host::WriteSurfacePixel(g_DDraw.back, 10, 20, 0xF800);
    EXPECT_EQ(host::ScreenImage().Pixel(10, 20), 0u);
    EXPECT_EQ(g_DDraw.Present(), 1);
    EXPECT_EQ(host::ScreenImage().Pixel(10, 20), 0xF800u);
    EXPECT_EQ(host::JournalWith("IDirectDrawSurface::Flip"),
              (std::vector<std::string>{"IDirectDrawSurface::Flip(0, 0x1)"}));
    EXPECT_EQ(host::JournalWith("IDirectDrawSurface::Blt"), (std::vector<std::string>{}));
}

TEST_F(DisplayMode, PresentFailsQuietly) {
    EXPECT_EQ(g_DDraw.Present(), 0); // nothing made yet
    ASSERT_EQ(StartDisplay(16), 1);
    host::FailCall("IDirectDrawSurface::Flip", DDERR_SURFACELOST);
    EXPECT_EQ(g_DDraw.Present(), 0);
    EXPECT_EQ(g_DDraw.Present(), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DisplayMode, With3DTheFlipChainCanBeRenderedTo) {
    AppState.use3D = 1;
    ASSERT_EQ(StartDisplay(16), 1);
    EXPECT_EQ(Count("IDirectDraw::CreateSurface({flags 0x21, caps 0x2218, backbuffers 1})"), 1);
}

struct DriverCase {
    const char* what;
    std::vector<host::DisplayDriver> drivers;
    const char* failCall; // fault injected before Init, or null
    const char* firstLine;
    int chosen;
    int creations;
};

host::DisplayDriver Driver(const char* description, DWORD caps, DWORD surfaceCaps,
                           bool primary = false, HRESULT create = DD_OK) {
    host::DisplayDriver d;
    d.description = description;
    d.name = "drv";
    d.caps = caps;
    d.surfaceCaps = surfaceCaps;
    d.primary = primary;
    d.createResult = create;
    return d;
}

TEST_F(DisplayMode, TheFirstDriverWithBoth3DAndTexturesIsUsedAndTheOthersReleased) {
    const DWORD D3 = DDCAPS_3D, TX = DDSCAPS_TEXTURE;
    const DriverCase cases[] = {
        {"primary qualifies",
         {Driver("A", D3, TX, true), Driver("B", D3, TX)},
         nullptr,
         u8"[A]を使用します\n",
         1,
         1},
        {"only one cap each",
         {Driver("A", D3, 0, true), Driver("B", 0, TX), Driver("C", D3, TX)},
         nullptr,
         u8"[C]を使用します\n",
         1,
         3},
        {"first cannot be made",
         {Driver("A", D3, TX, true, DDERR_GENERIC), Driver("B", D3, TX)},
         nullptr,
         u8"[B]を使用します\n",
         1,
         2},
        {"a success code other than DD_OK",
         {Driver("A", D3, TX, true, S_FALSE)},
         nullptr,
         u8"[A]を使用します\n",
         1,
         1},
        {"caps unreadable",
         {Driver("A", D3, TX, true), Driver("B", D3, TX)},
         "IDirectDraw::GetCaps",
         u8"[B]を使用します\n",
         1,
         2},
        {"none qualifies",
         {Driver("A", D3, 0, true), Driver("B", 0, TX)},
         nullptr,
         u8"標準のデバイスを使用します\n",
         0,
         3},
        {"no drivers", {}, nullptr, u8"標準のデバイスを使用します\n", 0, 1},
    };
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        host::SetDisplayDrivers(c.drivers);
        if (c.failCall) host::FailCall(c.failCall, DDERR_GENERIC);
        ASSERT_EQ(StartDisplay(16), 1);
        EXPECT_EQ(DebugLines().at(0), Cp932(c.firstLine));
        EXPECT_EQ(AppState.ddDeviceChosen, c.chosen);
        EXPECT_EQ(Count("DirectDrawCreate("), c.creations);
        int directDraws = 0;
        for (auto& o : DisplayObjects())
            directDraws += o.compare(0, 11, "DirectDraw#") == 0;
        EXPECT_EQ(directDraws, 1);
        EXPECT_TRUE(Messages().empty());
    }
}

struct FailureCase {
    const char* call;
    int nth;
    bool persistent;
    const char* message;
    bool ready;   // ApplyMode got through before the failure
    bool primary; // what was made stays
    bool back;
};

TEST_F(DisplayMode, EveryFailureOfAFullScreenStartIsReportedAndItsLeftoversReleasedLater) {
    const FailureCase cases[] = {
        {"DirectDrawCreate", 1, true, u8"DirectDrawの作成に失敗しました", false, false, false},
        {"IDirectDraw::SetCooperativeLevel", 1, false, u8"強調レベルの設定に失敗しました", false,
         false, false},
        {"IDirectDraw::SetDisplayMode", 1, false, u8"ディスプレイモードが変更できません", false,
         false, false},
        {"IDirectDraw::CreateSurface", 1, false, u8"複合サーフェイスの作成に失敗しました", false,
         false, false},
        {"IDirectDrawSurface::GetAttachedSurface", 1, false, u8"バックバッファを取得できません",
         false, true, false},
        {"IDirectDrawSurface::GetPixelFormat", 1, false,
         u8"ピクセルフォーマットの取得に失敗しました\n", true, true, true},
        {"IDirectDrawSurface::GetDC", 1, false, u8"GDIをアクセスできません", true, true, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.call);
        TearDown();
        SetUp();
        host::FailCall(c.call, DDERR_GENERIC, c.nth, c.persistent);
        EXPECT_EQ(StartDisplay(16), 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{Cp932(c.message)});
        EXPECT_EQ(g_DDraw.ready, c.ready ? 1 : 0);
        EXPECT_EQ(g_DDraw.primary != nullptr, c.primary);
        EXPECT_EQ(g_DDraw.back != nullptr, c.back);
        host::ClearFaults();
        TerminateDisplay();
        EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
        host::ScreenMode m = host::CurrentScreenMode();
        EXPECT_TRUE(m.width == 1024 && m.bpp == 16);
        EXPECT_EQ(host::JournalWith("host: "), std::vector<std::string>{});
    }
}

TEST_F(DisplayMode, APopUpStyleStaysWhenTheModeCannotBeSet) {
    host::FailCall("IDirectDraw::SetDisplayMode", DDERR_GENERIC);
    EXPECT_EQ(StartDisplay(16), 0);
    EXPECT_EQ(GetWindowLongA(AppState.hWnd, GWL_STYLE), (LONG)(WS_POPUP | WS_VISIBLE));
}

TEST_F(DisplayMode, OnlyA16BitModeAsksForThePixelFormat) {
    ASSERT_EQ(StartDisplay(32), 1);
    EXPECT_EQ(Count("IDirectDrawSurface::GetPixelFormat"), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::GetDC()"), 1);
}

TEST_F(DisplayMode, ApplyingAModeOrMakingSurfacesWithoutDirectDrawIsRefused) {
    MakeMainWindow();
    EXPECT_EQ(g_DDraw.ApplyMode(), 0);
    EXPECT_EQ(g_DDraw.CreateSurfaces(), 0);
    EXPECT_EQ(Messages(), Cp932All({u8"DirectDrawが存在しないため設定できません",
                                    u8"サーフェイス作成時点でDirectDrawが存在しません"}));
}

TEST_F(DisplayMode, TheClipRectangleAndItsRegion) {
    g_DDraw.width = 640;
    g_DDraw.height = 480;
    g_DDraw.SetClipRect(1, 2, 30, 40);
    EXPECT_EQ(g_DDraw.clipLeft, 1);
    EXPECT_EQ(g_DDraw.clipTop, 2);
    EXPECT_EQ(g_DDraw.clipRight, 30);
    EXPECT_EQ(g_DDraw.clipBottom, 40);
    HRGN first = g_DDraw.clipRegion;
    EXPECT_NE(first, nullptr);
    g_DDraw.SetClipRect(5, 6, 7, 8);
    g_DDraw.SetClipRect(0, 0, 0, 0);
    EXPECT_EQ(g_DDraw.clipRegion, nullptr);
    EXPECT_EQ(g_DDraw.clipLeft, 0);
    EXPECT_EQ(g_DDraw.clipRight, 640);
    EXPECT_EQ(g_DDraw.clipTop, 0);
    EXPECT_EQ(g_DDraw.clipBottom, 480);
    EXPECT_EQ(Calls({"CreateRectRgn", "DeleteObject"}),
              (std::vector<std::string>{"CreateRectRgn(1, 2, 30, 40)", "DeleteObject(hrgn#1)",
                                        "CreateRectRgn(5, 6, 7, 8)", "DeleteObject(hrgn#2)"}));
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

TEST_F(DisplayMode, ReleasingSurfacesTwiceOrWithoutDirectDrawDoesNoHarm) {
    host::SetDesktop(1024, 768, 16);
    g_DDraw.ChooseMode();
    g_DDraw.ReleaseSurfaces(); // no DirectDraw: the clip region stays too
    EXPECT_NE(g_DDraw.clipRegion, nullptr);
    DeleteObject(g_DDraw.clipRegion); // (a start always has DirectDraw before the region)
    g_DDraw.clipRegion = nullptr;
    TearDown();
    SetUp();
    ASSERT_EQ(StartDisplay(16), 1);
    g_DDraw.ReleaseSurfaces();
    g_DDraw.ReleaseSurfaces();
    EXPECT_EQ(g_DDraw.ready, 0);
    EXPECT_EQ(g_DDraw.clipRegion, nullptr);
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{"DirectDraw#1"});
    EXPECT_EQ(Count("IDirectDraw::RestoreDisplayMode()"), 2);
}

TEST_F(DisplayMode, StaticTerminationReleasesEverythingOnceAndRestoresTheDesktopMode) {
    ASSERT_EQ(StartDisplay(16), 1);
    int from = (int)host::Journal().size();
    TerminateDisplay();
    EXPECT_EQ(
        Calls({"DeleteObject", "IDirect", "ReleaseDC"}, from),
        (std::vector<std::string>{"DeleteObject(hrgn#1)", "IDirectDrawSurface::Release()",
                                  "IDirectDrawSurface::Release()",
                                  "IDirectDraw::RestoreDisplayMode()", "IDirectDraw::Release()"}));
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
    host::ScreenMode m = host::CurrentScreenMode();
    EXPECT_TRUE(m.width == 1024 && m.height == 768 && m.bpp == 16);
}

TEST_F(DisplayMode, DestroyingANeverStartedObjectCallsNothing) {
    TerminateDisplay();
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
}

TEST_F(DisplayMode, APaletteRebuiltInA16BitModeIsReleasedAtTermination) {
    // Palette realisation rebuilds the palette whatever the depth.
    ASSERT_EQ(StartDisplay(16), 1);
    g_DDraw.ReleasePalette();
    EXPECT_EQ(g_DDraw.BuildPalette(nullptr), 1);
    ASSERT_NE(g_DDraw.palette, nullptr);
    TerminateDisplay();
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

} // namespace
} // namespace display_test
