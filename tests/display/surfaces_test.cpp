// Services of the display on surfaces, and recovery of lost surfaces, in full-screen mode.
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class DisplaySurfaces : public DisplayTest {};

struct PixelCase {
    int bpp;
    COLORREF color;
    DWORD expected;
    uint32_t topLeft; // a value whose colour maps back to itself
};

TEST_F(DisplaySurfaces, ColorToPixelGivesTheSurfacesOwnValueAndPutsTheTopLeftPixelBack) {
    const PixelCase cases[] = {
        {8, RGB(128, 0, 0), 1, 9},       // system colours 1 and 9
        {8, RGB(192, 64, 160), 10, 255}, // the built-in colour of entry 10
        {16, RGB(255, 0, 0), 0xF800, 0x07E0},
        {16, RGB(0, 0, 255), 0x001F, 0xFFFF},
        {24, RGB(0x12, 0x34, 0x56), 0x123456, 0xABCDEF},
        {32, RGB(0x12, 0x34, 0x56), 0x123456, 0xABCDEF},
        {32, RGB(255, 255, 255), 0xFFFFFF, 0},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, colour " << std::hex << c.color);
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(c.bpp), 1);
        host::WriteSurfacePixel(g_DDraw.back, 0, 0, c.topLeft);
        EXPECT_EQ(g_DDraw.ColorToPixel(g_DDraw.back, c.color), c.expected);
        EXPECT_EQ(host::SurfaceImage(g_DDraw.back).Pixel(0, 0), c.topLeft);
        EXPECT_LT((unsigned long long)c.expected, c.bpp == 32 ? (1ull << 32) : (1ull << c.bpp));
    }
}

TEST_F(DisplaySurfaces, ColorToPixelKeepsOnlyThePixelsOwnBitsWhateverFollowsIt) {
    // The read takes a 32-bit word: below 32 bits it reaches into the next pixel, whose bits
    // must be masked off.
    const PixelCase cases[] = {
        {8, RGB(128, 0, 0), 1, 9},
        {16, RGB(255, 0, 0), 0xF800, 0x07E0},
        {24, RGB(0x12, 0x34, 0x56), 0x123456, 0xABCDEF},
        {24, RGB(0, 0, 0), 0, 0xABCDEF},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, colour " << std::hex << c.color);
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(c.bpp), 1);
        host::WriteSurfacePixel(g_DDraw.back, 0, 0, c.topLeft);
        const uint32_t neighbour = c.bpp == 8 ? 0xF5 : c.bpp == 16 ? 0xFFFF : 0xFFFFFF;
        host::WriteSurfacePixel(g_DDraw.back, 1, 0, neighbour);
        host::WriteSurfacePixel(g_DDraw.back, 2, 0, neighbour);
        host::WriteSurfacePixel(g_DDraw.back, 3, 0, neighbour);
        EXPECT_EQ(g_DDraw.ColorToPixel(g_DDraw.back, c.color), c.expected);
        EXPECT_EQ(host::SurfaceImage(g_DDraw.back).Pixel(1, 0), neighbour);
    }
}

TEST_F(DisplaySurfaces, ColorToPixelWithoutAColourReadsTheStoredPixelAndDrawsNothing) {
    ASSERT_EQ(StartDisplay(32), 1);
    host::WriteSurfacePixel(g_DDraw.back, 0, 0, 0x00C0FFEE);
    host::WriteSurfacePixel(g_DDraw.back, 1, 0, 0x00777777);
    host::ClearJournal();
    EXPECT_EQ(g_DDraw.ColorToPixel(g_DDraw.back, CLR_INVALID), 0x00C0FFEEu);
    EXPECT_EQ(Count("SetPixel"), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::GetDC"), 0);
}

TEST_F(DisplaySurfaces, ColorToPixelFailures) {
    ASSERT_EQ(StartDisplay(16), 1);
    EXPECT_EQ(g_DDraw.ColorToPixel(nullptr, RGB(1, 2, 3)), 0xFFFFFFFFu);

    host::FailCall("IDirectDrawSurface::Lock", DDERR_SURFACELOST);
    host::WriteSurfacePixel(g_DDraw.back, 0, 0, 0x1234);
    EXPECT_EQ(g_DDraw.ColorToPixel(g_DDraw.back, RGB(255, 0, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(host::SurfaceImage(g_DDraw.back).Pixel(0, 0), 0x1234u); // drawn and put back

    // A busy driver is asked again at once.
    host::ClearJournal();
    host::FailCall("IDirectDrawSurface::Lock", DDERR_WASSTILLDRAWING);
    EXPECT_EQ(g_DDraw.ColorToPixel(g_DDraw.back, RGB(255, 0, 0)), 0xF800u);
    EXPECT_EQ(Count("IDirectDrawSurface::Lock("), 2);

    // Without a device context nothing is drawn: the result is the pixel as it is.
    host::FailCall("IDirectDrawSurface::GetDC", DDERR_CANTCREATEDC);
    EXPECT_EQ(g_DDraw.ColorToPixel(g_DDraw.back, RGB(255, 0, 0)), 0x1234u);
}

TEST_F(DisplaySurfaces, ClearBackBufferFillsWithPixelValueZeroForBlack) {
    for (int bpp : {16, 24, 32}) {
        SCOPED_TRACE(bpp);
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(bpp), 1);
        const uint32_t mask = bpp == 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
        for (int x = 0; x < 640; x += 7)
            host::WriteSurfacePixel(g_DDraw.back, x, x % 480, 0x5A5A5A & mask);
        EXPECT_EQ(g_DDraw.ClearBackBuffer(RGB(0, 0, 0)), 1);
        host::Image img = host::SurfaceImage(g_DDraw.back);
        bool allZero = true;
        for (uint32_t p : img.pixels)
            allZero = allZero && p == 0;
        EXPECT_TRUE(allZero);
        EXPECT_EQ(host::JournalWith("IDirectDrawSurface::Blt").back(),
                  "IDirectDrawSurface::Blt(0, 0, 0, 0x1000400, {fill 0})");
    }
}

TEST_F(DisplaySurfaces, ClearBackBufferReportsAFailedConversionInsteadOfFillingWithAllBitsSet) {
    ASSERT_EQ(StartDisplay(16), 1);
    host::WriteSurfacePixel(g_DDraw.back, 5, 5, 0x1111);
    host::FailCall("IDirectDrawSurface::Lock", DDERR_SURFACELOST);
    host::ClearJournal();
    EXPECT_EQ(g_DDraw.ClearBackBuffer(RGB(0, 0, 0)), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::Blt"), 0);
    EXPECT_EQ(host::SurfaceImage(g_DDraw.back).Pixel(5, 5), 0x1111u);

    host::FailCall("IDirectDrawSurface::Blt", DDERR_SURFACELOST);
    EXPECT_EQ(g_DDraw.ClearBackBuffer(RGB(0, 0, 0)), 0);
    TerminateDisplay();
    EXPECT_EQ(g_DDraw.ClearBackBuffer(RGB(0, 0, 0)), 0); // no back buffer
}

TEST_F(DisplaySurfaces, ClearBackBufferFillsWithAPixelThatReallyIsAllOnes) {
    // A 32-bit surface whose unused byte reads back set: white is 0xFFFFFFFF, the very value
    // a failed conversion gives, and must still fill.
    ASSERT_EQ(StartDisplay(32), 1);
    host::WriteSurfacePixel(g_DDraw.back, 0, 0, 0xFFFFFFFFu);
    host::WriteSurfacePixel(g_DDraw.back, 9, 9, 0x00123456u);
    host::ClearJournal();
    EXPECT_EQ(g_DDraw.ClearBackBuffer(CLR_INVALID), 1);
    EXPECT_EQ(host::JournalWith("IDirectDrawSurface::Blt").back(),
              "IDirectDrawSurface::Blt(0, 0, 0, 0x1000400, {fill 0xffffffff})");
    EXPECT_EQ(host::SurfaceImage(g_DDraw.back).Pixel(9, 9), 0xFFFFFFFFu);
}

TEST_F(DisplaySurfaces, TheBackBufferDeviceContextIsClippedToTheClipRectangle) {
    ASSERT_EQ(StartDisplay(32), 1);
    g_DDraw.SetClipRect(10, 10, 20, 20);
    host::ClearJournal();
    HDC dc = g_DDraw.GetBackDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetPixel(dc, 5, 5, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 15, 15, RGB(255, 255, 255)), RGB(255, 255, 255));
    EXPECT_EQ(g_DDraw.ReleaseBackDC(dc), DD_OK);
    EXPECT_EQ(
        Calls({"IDirectDrawSurface::", "SelectClipRgn", "SetROP2"}),
        (std::vector<std::string>{"IDirectDrawSurface::GetDC()", "SelectClipRgn(hdc, hrgn#2)",
                                  "SelectClipRgn(hdc, 0)", "IDirectDrawSurface::ReleaseDC(hdc)"}));
    EXPECT_EQ(host::SurfaceImage(g_DDraw.back).Pixel(15, 15), 0xFFFFFFu);

    // Without a region nothing is selected; a back buffer without a device context gives none.
    g_DDraw.SetClipRect(0, 0, 0, 0);
    host::ClearJournal();
    dc = g_DDraw.GetBackDC();
    EXPECT_EQ(SetPixel(dc, 5, 5, RGB(255, 255, 255)), RGB(255, 255, 255));
    g_DDraw.ReleaseBackDC(dc);
    EXPECT_EQ(Calls({"SelectClipRgn"}), (std::vector<std::string>{"SelectClipRgn(hdc, 0)"}));
    host::FailCall("IDirectDrawSurface::GetDC", DDERR_CANTCREATEDC);
    EXPECT_EQ(g_DDraw.GetBackDC(), nullptr);
    EXPECT_EQ(DisplayObjects(),
              (std::vector<std::string>{"DirectDraw#1", "Surface#1", "Surface#2"}));
}

TEST_F(DisplaySurfaces, OffscreenSurfacesAskForTheMemoryAndUseTheyAreMadeFor) {
    ASSERT_EQ(StartDisplay(16), 1);
    struct {
        int systemMemory, use3D;
        const char* line;
    } cases[] = {
        {0, 0, "IDirectDraw::CreateSurface({flags 0x7, caps 0x40, 32x16})"},
        {1, 0, "IDirectDraw::CreateSurface({flags 0x7, caps 0x840, 32x16})"},
        {0, 1, "IDirectDraw::CreateSurface({flags 0x7, caps 0x2040, 32x16})"},
        {1, 1, "IDirectDraw::CreateSurface({flags 0x7, caps 0x2840, 32x16})"},
    };
    for (auto& c : cases) {
        AppState.use3D = c.use3D;
        host::ClearJournal();
        IDirectDrawSurface* s = g_DDraw.CreateOffscreen(32, 16, c.systemMemory);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(host::Journal(), std::vector<std::string>{c.line});
        s->Release();
    }
    host::FailCall("IDirectDraw::CreateSurface", DDERR_OUTOFMEMORY);
    EXPECT_EQ(g_DDraw.CreateOffscreen(32, 16, 1), nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DisplaySurfaces, RestoreBringsBackTheMemoryWhenItCan) {
    ASSERT_EQ(StartDisplay(16), 1);
    IDirectDrawSurface* primary = g_DDraw.primary;
    host::TakeDisplay();
    host::GiveBackDisplay();
    size_t lines = host::DebugOutput().size();
    host::ClearJournal();
    EXPECT_EQ(g_DDraw.Restore(), 1);
    EXPECT_EQ(host::Journal(), (std::vector<std::string>{"IDirectDrawSurface::Restore()",
                                                         "IDirectDrawSurface::Restore()"}));
    EXPECT_EQ(g_DDraw.primary, primary);
    EXPECT_EQ(primary->IsLost(), DD_OK);
    EXPECT_EQ(DebugLines(lines), std::vector<std::string>{});
}

TEST_F(DisplaySurfaces, RestoreRebuildsEverythingWhenTheMemoryCannotComeBack) {
    ASSERT_EQ(StartDisplay(16), 1);
    host::TakeDisplay();
    host::GiveBackDisplay();
    host::SetSurfaceRestoreFails(true);
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(g_DDraw.Restore(), 1);
    EXPECT_EQ(DebugLines(lines), Cp932All({u8"[Primary Display Driver]を使用します\n",
                                           u8"現在のディスプレイモードは16bitカラーです\n",
                                           u8"16bitカラーで起動します\n"}));
    // Only the new objects are alive: the old ones were each released once.
    EXPECT_EQ(DisplayObjects(),
              (std::vector<std::string>{"DirectDraw#2", "Region#2", "Surface#3", "Surface#4"}));
    EXPECT_EQ(g_DDraw.ready, 1);
    EXPECT_EQ(g_DDraw.Present(), 1);
    EXPECT_EQ(host::JournalWith("host: "), std::vector<std::string>{});
}

TEST_F(DisplaySurfaces, AFailedRebuildGivesTheFailingStepsMessage) {
    ASSERT_EQ(StartDisplay(16), 1);
    host::TakeDisplay(); // still taken: the exclusive level is refused
    EXPECT_EQ(g_DDraw.Restore(), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{Cp932(u8"強調レベルの設定に失敗しました")});
    EXPECT_EQ(g_DDraw.ready, 0);
    TerminateDisplay();
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

TEST_F(DisplaySurfaces, RestoreWithoutAPrimaryRebuilds) {
    ASSERT_EQ(StartDisplay(16), 1);
    g_DDraw.ReleaseSurfaces();
    EXPECT_EQ(g_DDraw.Restore(), 1);
    EXPECT_EQ(Count("DirectDrawCreate("), 2);
    EXPECT_NE(g_DDraw.primary, nullptr);
}

} // namespace
} // namespace display_test
