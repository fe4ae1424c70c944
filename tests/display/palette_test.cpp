// The 8-bit palette: the built-in colours, what the system palette keeps, colour tables from
// bitmaps, rebuilding and failures.
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class DisplayPalette : public DisplayTest {
  protected:
    // A system palette that differs from every built-in colour and carries flags.
    static std::vector<PALETTEENTRY> MarkedSystemPalette() {
        std::vector<PALETTEENTRY> p(256);
        for (int i = 0; i < 256; ++i)
            p[(size_t)i] = PALETTEENTRY{(BYTE)i, 1, 2, (BYTE)(i % 3)};
        return p;
    }
    static std::vector<PALETTEENTRY> Entries(IDirectDrawPalette* pal) {
        std::vector<PALETTEENTRY> e(256);
        EXPECT_EQ(pal->GetEntries(0, 0, 256, e.data()), DD_OK);
        return e;
    }
    static COLORREF Rgb(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }
};

TEST_F(DisplayPalette, TheBuiltInTableHasItsTellingRows) {
    EXPECT_EQ(PaletteColors[10], RGB(192, 64, 160));
    EXPECT_EQ(PaletteColors[16], RGB(128, 0, 0));
    EXPECT_EQ(PaletteColors[111], RGB(255, 252, 240));
    EXPECT_EQ(PaletteColors[160], RGB(96, 64, 64));
    EXPECT_EQ(PaletteColors[245], RGB(128, 224, 96));
    EXPECT_EQ(PaletteColors[246], RGB(192, 64, 128));
    EXPECT_EQ(PaletteColors[0], RGB(0, 0, 0));
    EXPECT_EQ(PaletteColors[255], RGB(255, 255, 255));
    EXPECT_EQ(PalettePending, 1);
}

TEST_F(DisplayPalette, AnEightBitStartKeepsTheSystemsEdgesAndTakesTheBuiltInColoursBetween) {
    host::SetSystemPalette(MarkedSystemPalette());
    ASSERT_EQ(StartDisplay(8), 1);
    ASSERT_NE(g_DDraw.palette, nullptr);
    EXPECT_EQ(host::JournalWith("IDirectDraw::CreatePalette"),
              std::vector<std::string>{"IDirectDraw::CreatePalette(0x4)"});
    std::vector<PALETTEENTRY> e = Entries(g_DDraw.palette);
    std::vector<PALETTEENTRY> sys = MarkedSystemPalette();
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        if (i < 10 || i > 246)
            EXPECT_EQ(Rgb(e[(size_t)i]), Rgb(sys[(size_t)i]));
        else
            EXPECT_EQ(Rgb(e[(size_t)i]), kBuiltInColors[(size_t)i]);
        EXPECT_EQ(e[(size_t)i].peFlags, sys[(size_t)i].peFlags);
    }
    EXPECT_EQ(Rgb(e[246]), RGB(192, 64, 128)); // 246 is replaced too
    // Attached to the primary: the screen shows these colours.
    EXPECT_EQ(host::ScreenImage().palette[10].peRed, 192);
}

TEST_F(DisplayPalette, NoPaletteAtOtherDepths) {
    for (int bpp : {16, 24, 32}) {
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(bpp), 1);
        EXPECT_EQ(g_DDraw.palette, nullptr);
        EXPECT_EQ(Count("IDirectDraw::CreatePalette"), 0) << bpp;
    }
}

TEST_F(DisplayPalette, ABitmapsColourTableIsTakenAndEveryLaterBuildBringsItBack) {
    host::SetSystemPalette(MarkedSystemPalette());
    ASSERT_EQ(StartDisplay(8), 1);
    std::vector<RGBQUAD> table(256);
    for (int i = 0; i < 256; ++i)
        table[(size_t)i] = RGBQUAD{(BYTE)(255 - i), (BYTE)i, (BYTE)(i / 2), 0};
    g_DDraw.ReleasePalette();
    ASSERT_EQ(g_DDraw.BuildPalette(table.data()), 1);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const RGBQUAD& q = table[(size_t)i];
        COLORREF expected =
            (i < 10 || i > 246) ? kBuiltInColors[(size_t)i] : RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        EXPECT_EQ(PaletteColors[i], expected);
    }
    std::vector<PALETTEENTRY> fromTable = Entries(g_DDraw.palette);
    EXPECT_EQ(Rgb(fromTable[5]), Rgb(MarkedSystemPalette()[5]));

    // Palette realisation and a device rebuild both come back to the bitmap's colours.
    g_DDraw.ReleasePalette();
    ASSERT_EQ(g_DDraw.BuildPalette(nullptr), 1);
    std::vector<PALETTEENTRY> again = Entries(g_DDraw.palette);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(Rgb(again[(size_t)i]), Rgb(fromTable[(size_t)i])) << i;
    host::TakeDisplay();
    host::GiveBackDisplay();
    host::SetSurfaceRestoreFails(true);
    ASSERT_EQ(g_DDraw.Restore(), 1);
    std::vector<PALETTEENTRY> rebuilt = Entries(g_DDraw.palette);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(Rgb(rebuilt[(size_t)i]), Rgb(fromTable[(size_t)i])) << i;
    EXPECT_EQ(DisplayObjects(), (std::vector<std::string>{"DDPalette#4", "DirectDraw#2", "Region#2",
                                                          "Surface#3", "Surface#4"}));
}

TEST_F(DisplayPalette, APaletteThatCannotBeMadeIsReportedAndTheStartGoesOn) {
    host::FailCall("IDirectDraw::CreatePalette", DDERR_OUTOFMEMORY);
    EXPECT_EQ(StartDisplay(8), 1);
    EXPECT_EQ(g_DDraw.palette, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{Cp932(u8"パレットの作成に失敗しました")});

    host::FailCall("IDirectDraw::CreatePalette", DDERR_OUTOFMEMORY);
    EXPECT_EQ(g_DDraw.BuildPalette(nullptr), 0);
    EXPECT_EQ(g_DDraw.palette, nullptr);
}

TEST_F(DisplayPalette, AFailedAttachGoesUnreportedAndThePaletteIsStillHeld) {
    ASSERT_EQ(StartDisplay(8), 1);
    g_DDraw.ReleasePalette();
    host::FailCall("IDirectDrawSurface::SetPalette", DDERR_GENERIC);
    EXPECT_EQ(g_DDraw.BuildPalette(nullptr), 1);
    EXPECT_NE(g_DDraw.palette, nullptr);
    EXPECT_TRUE(Messages().empty());
    TerminateDisplay();
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

} // namespace
} // namespace display_test
