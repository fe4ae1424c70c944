// Loading pictures into slots: bitmap files and resources, SBM files, the palette of the first
// 256-colour bitmap, names that do not fit, and fills that get no surface.
#include "tests/images/images_fixture.h"
#include "tests/support/sbm_builder.h"

namespace images_test {
namespace {

using testing_support::BuildSbm;
using testing_support::BuildSbmPicture;
using testing_support::EncodeSbmRuns;
using testing_support::PutLe32;
using testing_support::SbmFile;

class Loaders : public ImagesTest {
  protected:
    // The expected line is written in UTF-8 and turned into the CP932 bytes the debugger is given;
    // the newline belongs to it.
    std::string OpenFailed(const std::string& name) {
        return Cp932(u8"BMP[" + name + u8"]のオープンに失敗しました。\n");
    }
    // `rest` brings the end of the line with its newline, since the SBM loader has several: not
    // opened, not an SBM, broken data, not unpacked.
    std::string SbmLine(const std::string& name, const char* rest) {
        return Cp932(u8"SBM[" + name + "]" + rest);
    }
};

// ---- bitmaps ----

TEST_F(Loaders, ABitmapFileFillsTheSlotWithItsPictureKeyAndFlag) {
    Start(32);
    // Red counts the column and green the row, so the six pixels all differ, from 0x010000 at the
    // top left to 0x030020 at the bottom right, and a flipped or shifted copy shows.
    std::string path = WriteBmp("pic.bmp", 3, 2, [](int x, int y) {
        return 0x10000u * (uint32_t)(x + 1) + 0x20u * (uint32_t)y;
    });
    EXPECT_EQ(LoadBitmapSlot(6, path.c_str(), 1), 1);
    const ImageSlot& s = ImageSlots[6];
    ASSERT_NE(s.surface, nullptr);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_STREQ(s.name, path.c_str());
    EXPECT_EQ(s.transparent, 1);
    EXPECT_EQ(s.colorKey, 0x010000u) << "the top-left pixel";
    host::Image img = SlotImage(6);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.Pixel(x, y), 0x10000u * (uint32_t)(x + 1) + 0x20u * (uint32_t)y);
    // Asked for in system memory on a first load; the copy goes through GDI.
    EXPECT_EQ(Calls({"IDirectDraw::CreateSurface"}),
              std::vector<std::string>{"IDirectDraw::CreateSurface({flags 0x7, caps 0x840, 3x2})"});
    EXPECT_EQ(Count("BitBlt("), 1);
}

struct SourceCase {
    const char* name;
    std::string file; // written in the test directory when not empty
    std::string load; // what LoadBitmapSlot is given; "@" stands for the test directory
    // Which way the name must go: a file is asked for with instance 0 and 0x10 more in the flags,
    // a resource with the module's handle.
    bool fromFile;
    int result;
};

class BitmapSource : public Loaders, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(BitmapSource, ANameWithADotIsAFile) {
    const SourceCase& c = GetParam();
    Start(16);
    if (!c.file.empty()) WriteBmp(c.file, 2, 2, [](int, int) { return 0x808080u; });
    std::string name = c.load;
    // The directory gets its name when the test starts, after the parameters were built, so '@' is
    // filled in here. Its path must hold no dot itself, or the "plain" case would count as a file.
    if (name[0] == '@') name = tempDir + name.substr(1);
    EXPECT_EQ(LoadBitmapSlot(1, name.c_str(), 1), c.result);
    std::vector<std::string> loads = Calls({"LoadImageA("});
    // Exactly one call: a name that fails one way is not tried the other way.
    ASSERT_EQ(loads.size(), 1u);
    std::string instance = c.fromFile ? "0" : host::Name(GetModuleHandleA(nullptr));
    EXPECT_EQ(loads[0], "LoadImageA(" + instance + ", " + name + ", 0, 0, 0, " +
                            (c.fromFile ? "0x2010)" : "0x2000)"));
    EXPECT_EQ(ImageSlots[1].surface != nullptr, c.result == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BitmapSource,
    ::testing::Values(SourceCase{"Resource", "", "TEST1", false, 1},
                      SourceCase{"FileWithAnExtension", "pic.bmp", "@/pic.bmp", true, 1},
                      SourceCase{"DotInADirectory", "sub.d/pic", "@/sub.d/pic", true, 1},
                      SourceCase{"FileWithoutADotIsAskedForAsAResource", "plain", "@/plain", false,
                                 0},
                      SourceCase{"MissingResource", "", "TEST9", false, 0}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST_F(Loaders, TheSpriteResourceIsA32x32FaceOnAWhiteKey) {
    Start(16);
    EXPECT_EQ(LoadBitmapSlot(0, "TEST1", 1), 1);
    EXPECT_EQ(ImageSlots[0].width, 32);
    EXPECT_EQ(ImageSlots[0].height, 32);
    EXPECT_EQ(ImageSlots[0].colorKey, 0xFFFFu) << "white at 16 bits";
}

TEST_F(Loaders, AFailedLoadEmptiesTheSlotUnderTheNewName) {
    Start(16);
    std::string good = WriteBmp("good.bmp", 2, 2, [](int, int) { return 0x00FF00u; });
    ASSERT_EQ(LoadBitmapSlot(3, good.c_str(), 1), 1);
    std::string missing = tempDir + "/missing.bmp";
    // Both counts are taken with the good picture in the slot, so one object fewer afterwards
    // means that it was released and nothing new was kept.
    size_t lines = host::DebugOutput().size();
    size_t before = DisplayObjects().size();
    EXPECT_EQ(LoadBitmapSlot(3, missing.c_str(), 1), 0);
    EXPECT_EQ(ImageSlots[3].surface, nullptr);
    EXPECT_EQ(DisplayObjects().size(), before - 1) << "the old picture is released";
    EXPECT_STREQ(ImageSlots[3].name, missing.c_str());
    EXPECT_EQ(Logged(lines), std::vector<std::string>{OpenFailed(missing)});

    std::string missingSbm = tempDir + "/missing.sbm";
    // The slot is filled again, or its null surface after the SBM failure could be left from the
    // bitmap one.
    ASSERT_EQ(LoadBitmapSlot(3, good.c_str(), 1), 1);
    EXPECT_EQ(LoadSbmSlot(3, missingSbm.c_str(), 1), 0);
    EXPECT_EQ(ImageSlots[3].surface, nullptr);
    EXPECT_STREQ(ImageSlots[3].name, missingSbm.c_str());
    EXPECT_EQ(host::DebugOutput().back(), SbmLine(missingSbm, u8"のオープンに失敗しました。\n"));
}

TEST_F(Loaders, SlotsFrom256OnAreRefusedAndLeftAlone) {
    Start(16);
    // Puts a surface into record 256, past the slots the loaders accept, so the refused loads have
    // something they could damage.
    CreateWorkBuffer();
    std::string made = host::ObjectName(ImageSlots[256].surface);
    std::string path = WriteBmp("pic.bmp", 2, 2, [](int, int) { return 0u; });
    host::ClearJournal();
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadBitmapSlot(256, path.c_str(), 1), 0);
    // The path names a bitmap even for the SBM loader: the index is refused first, so neither a
    // format line nor a recorded call may appear.
    EXPECT_EQ(LoadSbmSlot(256, path.c_str(), 1), 0);
    EXPECT_EQ(LoadBitmapSlot(300, "TEST1", 1), 0);
    EXPECT_EQ(host::ObjectName(ImageSlots[256].surface), made);
    EXPECT_STREQ(ImageSlots[256].name, "");
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});
}

// ---- names that do not fit ----

struct LongNameCase {
    const char* name;
    bool sbm;
    size_t length;
};

class LongNames : public Loaders, public ::testing::WithParamInterface<LongNameCase> {};

TEST_P(LongNames, MoreThan255CharactersAreRefusedWithoutWritingPastTheName) {
    const LongNameCase& c = GetParam();
    Start(16);
    // The record after slot 10 holds a picture that must stay as it is.
    ASSERT_EQ(LoadBitmapSlot(11, "TEST1", 1), 1);
    // A copy of the whole record, so even a single terminator written past slot 10 would show in
    // the memcmp, unless that byte was zero already.
    ImageSlot next = ImageSlots[11];
    // Slot 10 starts with a picture, so the null surface below is the failed load's doing.
    ASSERT_EQ(LoadBitmapSlot(10, "TEST1", 1), 1);
    std::string name = std::string(c.length - 4, 'x') + (c.sbm ? ".sbm" : ".bmp");
    host::ClearJournal();
    size_t lines = host::DebugOutput().size();
    // No such file exists, so all the lengths fail; what differs is whether the name is kept and
    // whether the system is asked for it.
    int result = c.sbm ? LoadSbmSlot(10, name.c_str(), 1) : LoadBitmapSlot(10, name.c_str(), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ImageSlots[10].surface, nullptr);
    if (c.length <= 255) {
        EXPECT_EQ(std::string(ImageSlots[10].name), name) << "kept whole";
    } else {
        EXPECT_STREQ(ImageSlots[10].name, "") << "no name kept";
        EXPECT_EQ(Count("LoadImageA"), 0);
    }
    EXPECT_EQ(memcmp(&ImageSlots[11], &next, sizeof next), 0) << "the next record changed";
    // One open failure is logged, cut to the report buffer.
    std::vector<std::string> logged = Logged(lines);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].compare(0, 4, c.sbm ? "SBM[" : "BMP["), 0);
    // A name of 255 characters plus the four of the prefix is already longer than this, so each
    // case here must be cut, and the test can check just the start and the size.
    EXPECT_LE(logged[0].size(), 255u);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongNames,
    ::testing::Values(LongNameCase{"Bitmap255", false, 255}, LongNameCase{"Bitmap256", false, 256},
                      LongNameCase{"Bitmap1000", false, 1000}, LongNameCase{"Sbm255", true, 255},
                      LongNameCase{"Sbm256", true, 256}, LongNameCase{"Sbm1000", true, 1000}),
    [](const ::testing::TestParamInfo<LongNameCase>& info) {
        return std::string(info.param.name);
    });

// ---- fills without a surface ----

struct NoSurfaceCase {
    const char* name;
    bool sbm;
    const char* call; // the call made to fail
    int nth;          // which of its calls (the SBM loader takes the back buffer's DC first)
    // Returned by the failed call. The default suits the DirectDraw methods; the GDI cases give 0
    // for a null handle or FALSE for a refused copy.
    long long result = DDERR_OUTOFMEMORY;
    // 1 where BitBlt itself is the call that fails, as a refused call is still counted; 0 where
    // the loader stops before it.
    int blits = 0; // BitBlt calls made
};

class FillWithoutSurface : public Loaders, public ::testing::WithParamInterface<NoSurfaceCase> {};

TEST_P(FillWithoutSurface, LeavesTheSlotEmptyAndTakesNoKey) {
    const NoSurfaceCase& c = GetParam();
    Start(16);
    // 4 x 2 pixels of three bytes make the 24, and 0x40 is a multiple of 8, which a run can hold
    // without loss.
    std::string path = c.sbm ? WriteFile("pic.sbm", BuildSbmPicture(4, 2, ByteVector(24, 0x40)))
                             : WriteBmp("pic.bmp", 4, 2, [](int, int) { return 0x404040u; });
    // A mark that must survive: a loader that took its key before it had a picture would overwrite
    // it.
    ImageSlots[5].colorKey = 0x4321;
    size_t before = DisplayObjects().size();
    host::FailCall(c.call, c.result, c.nth);
    size_t lines = host::DebugOutput().size();
    int result = c.sbm ? LoadSbmSlot(5, path.c_str(), 1) : LoadBitmapSlot(5, path.c_str(), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ImageSlots[5].surface, nullptr);
    EXPECT_EQ(ImageSlots[5].colorKey, 0x4321u);
    EXPECT_STREQ(ImageSlots[5].name, path.c_str());
    EXPECT_EQ(DisplayObjects().size(), before) << "a surface without its picture is released";
    EXPECT_EQ(Count("BitBlt("), c.blits);
    EXPECT_EQ(Count("IDirectDrawSurface::Lock"), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::SetColorKey"), 0);
    EXPECT_EQ(Logged(lines),
              Cp932All({u8"画像[" + path + u8"]のサーフェイスを作成できませんでした。\n"}));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FillWithoutSurface,
    ::testing::Values(NoSurfaceCase{"BitmapCreateSurface", false, "IDirectDraw::CreateSurface", 1},
                      NoSurfaceCase{"BitmapGetDC", false, "IDirectDrawSurface::GetDC", 1},
                      NoSurfaceCase{"SbmCreateSurface", true, "IDirectDraw::CreateSurface", 1},
                      NoSurfaceCase{"SbmGetDC", true, "IDirectDrawSurface::GetDC", 2},
                      // No memory DC, the bitmap not selected, or the copy refused: the
                      // surface holds no picture.
                      NoSurfaceCase{"BitmapMemoryDC", false, "CreateCompatibleDC", 1, 0},
                      NoSurfaceCase{"BitmapSelect", false, "SelectObject", 1, 0},
                      NoSurfaceCase{"BitmapCopy", false, "BitBlt", 1, FALSE, 1},
                      NoSurfaceCase{"SbmMemoryDC", true, "CreateCompatibleDC", 1, 0},
                      NoSurfaceCase{"SbmSelect", true, "SelectObject", 1, 0},
                      NoSurfaceCase{"SbmCopy", true, "BitBlt", 1, FALSE, 1}),
    [](const ::testing::TestParamInfo<NoSurfaceCase>& info) {
        return std::string(info.param.name);
    });

// ---- the palette ----

// An 8-bit picture whose colour table has `colors` entries, entry i being colour(i).
template <class F> ByteVector EightBit(int colors, F colour) {
    BmpFile f;
    f.width = 4;
    f.height = 1;
    f.bitCount = 8;
    for (int i = 0; i < colors; ++i)
        f.colors.push_back(colour(i));
    // A table shorter than 256 entries has to be announced, as a count of 0 in the header stands
    // for the full 256.
    f.clrUsed = (uint32_t)colors;
    // The four pixels are indices, all between 10 and 246, the entries a bitmap supplies to the
    // palette.
    f.pixels = {10, 50, 100, 200};
    return testing_support::BuildBmp(f);
}

uint32_t Ramp(int i) {
    // No two entries are alike, so a colour leads back to one index: entry 100 is 0x649B07.
    return (uint32_t)i << 16 | (uint32_t)(255 - i) << 8 | 7u;
}
uint32_t Grey(int i) {
    // Rises half as fast as Ramp: entry 100 is 50, where Ramp has red 100, which tells whether the
    // second bitmap replaced the palette.
    return 0x010101u * (uint32_t)(i / 2);
}

class Palette : public Loaders {
  protected:
    static std::vector<PALETTEENTRY> Shown() { return host::ScreenImage().palette; }
    static int PaletteCalls() {
        // The interface prefix takes in any method of the palette, and reading a bitmap's colour
        // table counts as palette work too.
        return Count("IDirectDraw::CreatePalette") + Count("IDirectDrawPalette::") +
               Count("GetDIBColorTable");
    }
};

TEST_F(Palette, TheFirst256ColourBitmapOnAn8BitDisplaySuppliesIt) {
    Start(8);
    // Kept from before the load, since the two ends of the palette must come out unchanged.
    std::vector<PALETTEENTRY> system = Shown();
    std::string first = WriteFile("first.bmp", EightBit(256, Ramp));
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadBitmapSlot(1, first.c_str(), 0), 1);
    EXPECT_EQ(PalettePending, 0);
    // The colours are read first, and the old palette is released before the new one is made.
    EXPECT_EQ(
        Calls({"GetDIBColorTable", "IDirectDrawPalette::Release", "IDirectDraw::CreatePalette"}),
        (std::vector<std::string>{"GetDIBColorTable(hdc, 0, 256)", "IDirectDrawPalette::Release()",
                                  "IDirectDraw::CreatePalette(0x4)"}));
    std::vector<PALETTEENTRY> shown = Shown();
    for (int i = 0; i < 256; ++i) {
        // Entries 10 to 246, 237 in all, come from the bitmap; the 10 before and the 9 after stay
        // the system's.
        bool fromBitmap = i >= 10 && i <= 246;
        uint32_t want = fromBitmap
                            ? Ramp(i)
                            : (uint32_t)(system[(size_t)i].peRed << 16 |
                                         system[(size_t)i].peGreen << 8 | system[(size_t)i].peBlue);
        uint32_t got = (uint32_t)(shown[(size_t)i].peRed << 16 | shown[(size_t)i].peGreen << 8 |
                                  shown[(size_t)i].peBlue);
        ASSERT_EQ(got, want) << "entry " << i;
        if (fromBitmap) {
            // RGB puts red in the lowest byte, the reverse of Ramp: entry 100 is 0x079B64 here and
            // 0x649B07 there.
            ASSERT_EQ(PaletteColors[i], RGB(i, 255 - i, 7)) << "entry " << i;
        }
    }
    // The copy maps the colours onto the new palette, where they sit at their own indices.
    EXPECT_EQ(SlotImage(1).pixels, (std::vector<uint32_t>{10, 50, 100, 200}));
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});

    // The next one leaves the palette alone and says nothing.
    std::string second = WriteFile("second.bmp", EightBit(256, Grey));
    host::ClearJournal();
    EXPECT_EQ(LoadBitmapSlot(2, second.c_str(), 0), 1);
    EXPECT_EQ(PaletteCalls(), 0);
    EXPECT_EQ(Shown()[100].peRed, 100);
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});
}

TEST_F(Palette, EntriesTheBitmapDoesNotHaveAreBlack) {
    Start(8);
    std::string path = WriteFile("small.bmp", EightBit(20, [](int) { return 0xC0C0C0u; }));
    EXPECT_EQ(LoadBitmapSlot(1, path.c_str(), 0), 1);
    EXPECT_EQ(PalettePending, 0);
    std::vector<PALETTEENTRY> shown = Shown();
    // The table ends at 19, so 19 is the last grey entry and 20 to 246 are black, neither the
    // system's colours nor leftovers.
    EXPECT_EQ(shown[19].peRed, 0xC0);
    EXPECT_EQ(shown[20].peRed, 0);
    EXPECT_EQ(shown[246].peBlue, 0);
}

TEST_F(Palette, A16ColourBitmapOnAn8BitDisplayIsLoggedAndChangesNothing) {
    Start(8);
    std::vector<PALETTEENTRY> before = Shown();
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadBitmapSlot(0, "TEST1", 1), 1);
    EXPECT_EQ(Logged(lines),
              Cp932All({u8"パレット取得に失敗しました。ビットマップが256色以外です。\n"}));
    // Still pending, though the load itself succeeded: a 16-colour bitmap does not use up the one
    // chance to supply the palette.
    EXPECT_EQ(PalettePending, 1);
    EXPECT_EQ(PaletteCalls(), 0);
    std::vector<PALETTEENTRY> after = Shown();
    EXPECT_EQ(memcmp(after.data(), before.data(), 256 * sizeof(PALETTEENTRY)), 0);
}

class PaletteElsewhere : public Palette, public ::testing::WithParamInterface<int> {};

TEST_P(PaletteElsewhere, A256ColourBitmapDoesNoPaletteWork) {
    Start(GetParam());
    std::string path = WriteFile("first.bmp", EightBit(256, Ramp));
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadBitmapSlot(1, path.c_str(), 0), 1);
    // The same picture clears this flag on an 8-bit display, so the depth alone makes the
    // difference.
    EXPECT_EQ(PalettePending, 1);
    EXPECT_EQ(PaletteCalls(), 0);
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Depths, PaletteElsewhere, ::testing::Values(16, 24, 32));

TEST_F(Palette, AnSbmOnAn8BitDisplayHasNoColourTableAndLeavesThePaletteAlone) {
    Start(8);
    std::vector<PALETTEENTRY> before = Shown();
    std::string path = WriteFile("pic.sbm", BuildSbmPicture(4, 1, ByteVector(12, 0xF8)));
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadSbmSlot(1, path.c_str(), 0), 1);
    EXPECT_EQ(PalettePending, 1);
    // GetDIBColorTable is left out of the sum, unlike in PaletteCalls: the test rules out a change
    // of the palette, not a look at the colours.
    EXPECT_EQ(Count("IDirectDraw::CreatePalette") + Count("IDirectDrawPalette::"), 0);
    std::vector<PALETTEENTRY> after = Shown();
    EXPECT_EQ(memcmp(after.data(), before.data(), 256 * sizeof(PALETTEENTRY)), 0);
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});
}

// ---- SBM files ----

class Sbm : public Loaders {
  protected:
    // The file loaded into slot 7 on a 32-bit display, whose pixels are 0x00RRGGBB.
    host::Image Load(const ByteVector& file, int transparent = 0) {
        // Starts the display itself, so its tests do not call Start first.
        Start(32);
        path = WriteFile("pic.sbm", file);
        EXPECT_EQ(LoadSbmSlot(7, path.c_str(), transparent), 1);
        // A failed load gives an empty image, so the caller's checks fail instead of reading a
        // null surface.
        if (!ImageSlots[7].surface) return host::Image();
        return SlotImage(7);
    }
    std::string path;
};

struct RunCase {
    // The low three bits hold the count less one and the upper five the value, already in place:
    // 0x0A is 00001 010, three pixels of 8, and 0xFB is four of 248.
    uint8_t run;
    int count;
    uint32_t value;
};

class SbmRun : public Sbm, public ::testing::WithParamInterface<RunCase> {};

// The run under test in the blue stream, then one pixel of 248 to show where it ended.
TEST_P(SbmRun, CoversCountPixelsOfItsValue) {
    const RunCase& c = GetParam();
    SbmFile f;
    f.width = c.count + 1;
    f.height = 1;
    // 0xF8 is a run of one, so the width is count + 1. A run taken too long or too short moves or
    // loses the bright pixel.
    f.blue = {c.run, 0xF8};
    // Green and red are zero over the full width, so a pixel equals its blue value.
    f.green = EncodeSbmRuns(ByteVector((size_t)c.count + 1, 0));
    f.red = f.green;
    host::Image img = Load(BuildSbm(f));
    ASSERT_EQ(img.width, c.count + 1);
    for (int x = 0; x < c.count; ++x)
        EXPECT_EQ(img.Pixel(x, 0), c.value) << "pixel " << x;
    EXPECT_EQ(img.Pixel(c.count, 0), 0xF8u);
}

INSTANTIATE_TEST_SUITE_P(Bytes, SbmRun,
                         ::testing::Values(RunCase{0x00, 1, 0}, RunCase{0x07, 8, 0},
                                           RunCase{0xFB, 4, 248}, RunCase{0x0A, 3, 8}),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                             char name[16];
                             snprintf(name, sizeof name, "Byte%02X", info.param.run);
                             return std::string(name);
                         });

TEST_F(Sbm, FourByOneOfSingleRunsIsFourLightGreyPixels) {
    SbmFile f;
    f.width = 4;
    f.height = 1;
    f.blue = f.green = f.red = {0xFB};
    host::Image img = Load(BuildSbm(f), 1);
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0xF8F8F8, 0xF8F8F8, 0xF8F8F8, 0xF8F8F8}));
    EXPECT_EQ(ImageSlots[7].colorKey, 0xF8F8F8u);
    EXPECT_EQ(ImageSlots[7].transparent, 1);
    EXPECT_EQ(Count("IDirectDraw::CreateSurface({flags 0x7, caps 0x840, 4x1})"), 1);
}

TEST_F(Sbm, RunsRunBottomRowFirstAcrossRowEnds) {
    SbmFile f;
    f.width = 4;
    f.height = 2;
    // Six pixels of 0, then two of 248, eight for the 4x2 picture. The first four fill the bottom
    // row, and the run goes on into the top one, so the blue lands at its right end.
    f.blue = {0x05, 0xF9};
    f.green = f.red = {0x07};
    host::Image img = Load(BuildSbm(f));
    // Top row as seen: black, black, blue, blue; the bottom row black.
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0, 0, 0xF8, 0xF8, 0, 0, 0, 0}));
}

class SbmWidth : public Sbm, public ::testing::WithParamInterface<int> {};

TEST_P(SbmWidth, EveryPixelLandsInPlaceWhateverTheWidth) {
    // A 24-bit bitmap pads its rows to four bytes: widths 1, 2, 3 and 4 need 1, 2, 3 and 0 bytes
    // of padding, and 5 to 7 repeat 1 to 3.
    const int w = GetParam(), h = 3;
    auto colour = [w](int x, int row) { // row counts from the bottom, as the file stores it
        // Multiples of 8 are the values a run can hold. The index is at most 20 at width 7, under
        // the 32 where blue repeats, so each pixel has a colour of its own.
        int i = row * w + x;
        return ByteVector{(uint8_t)(8 * (i % 32)), (uint8_t)(8 * ((i + 5) % 32)),
                          (uint8_t)(8 * ((i * 3) % 32))};
    };
    ByteVector bgr;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            ByteVector p = colour(x, row);
            bgr.insert(bgr.end(), p.begin(), p.end());
        }
    host::Image img = Load(BuildSbmPicture(w, h, bgr));
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The picture is seen top-down and stored bottom-up: y 0 at the top is row 2 of the
            // file.
            ByteVector p = colour(x, h - 1 - y);
            EXPECT_EQ(img.Pixel(x, y), (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0])
                << "at " << x << "," << y;
        }
    EXPECT_EQ(Count("host: "), 0) << "the bitmap was read within its rows";
}

INSTANTIATE_TEST_SUITE_P(Widths, SbmWidth, ::testing::Values(1, 2, 3, 4, 5, 6, 7));

struct MalformedCase {
    const char* name;
    std::function<ByteVector()> file;
    bool notSbm; // the format line rather than the malformed one
};

class SbmRefused : public Loaders, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(SbmRefused, WithItsLineAndAnEmptySlot) {
    const MalformedCase& c = GetParam();
    Start(16);
    std::string path = WriteFile("bad.sbm", c.file());
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadSbmSlot(8, path.c_str(), 1), 0);
    EXPECT_EQ(ImageSlots[8].surface, nullptr);
    EXPECT_STREQ(ImageSlots[8].name, path.c_str());
    EXPECT_EQ(Logged(lines),
              std::vector<std::string>{SbmLine(path, c.notSbm ? u8"はSBM形式ではありません。\n"
                                                              : u8"のデータが壊れています。\n")});
    // The data is refused before any bitmap is made of it, not after a failed unpacking.
    EXPECT_EQ(Count("CreateDIBitmap"), 0);
}

ByteVector Good() {
    SbmFile f;
    f.width = 4;
    f.height = 1;
    f.blue = f.green = f.red = {0xFB};
    return BuildSbm(f);
}
ByteVector WithField(size_t offset, uint32_t v) {
    // Everything but the one field stays valid, so the refusal can be laid to it. The cases use
    // offset 0 for the magic, 4 and 8 for the sides, and 12, 16 and 20 for the sizes of the
    // streams.
    ByteVector b = Good();
    PutLe32(b, offset, v);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SbmRefused,
    ::testing::Values(
        MalformedCase{"Empty", [] { return ByteVector{}; }, true},
        MalformedCase{"ThreeBytes",
                      [] {
                          // The magic takes four bytes; with three right ones the file is still
                          // not an SBM.
                          return ByteVector{0x53, 0x42, 0x4D};
                      },
                      true},
        MalformedCase{"OtherMagic", [] { return WithField(0, 0x004D4252); }, true},
        MalformedCase{"BitmapFile", [] { return ByteVector{'B', 'M', 0, 0, 0, 0, 0, 0}; }, true},
        MalformedCase{"HeaderCutShort",
                      [] { return ByteVector{0x53, 0x42, 0x4D, 0x00, 4, 0, 0, 0}; }, false},
        MalformedCase{"StreamsCutShort", [] { return WithField(12, 40); }, false},
        MalformedCase{"LargeStreamsInASmallFile", [] { return WithField(12, 60u << 20); }, false},
        MalformedCase{"ZeroWidth", [] { return WithField(4, 0); }, false},
        MalformedCase{"NegativeHeight", [] { return WithField(8, 0xFFFFFFFFu); }, false},
        MalformedCase{"HugeSides",
                      [] {
                          // 2^20 by 2^20 is 2^40 pixels, which in 32 bits wraps to 0, so a check
                          // on a 32-bit product would let it through.
                          ByteVector b = WithField(4, 1u << 20);
                          PutLe32(b, 8, 1u << 20);
                          return b;
                      },
                      false},
        MalformedCase{"HugeStream", [] { return WithField(16, 0x7FFFFFFF); }, false},
        MalformedCase{"NegativeStream", [] { return WithField(20, 0x80000000u); }, false}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(Loaders, AnSbmThatCannotBecomeABitmapIsLogged) {
    Start(16);
    std::string path = WriteFile("pic.sbm", Good());
    // The file itself is good, so the failing call is the one thing left to stop the load.
    host::FailCall("CreateDIBitmap", 0);
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadSbmSlot(8, path.c_str(), 1), 0);
    EXPECT_EQ(ImageSlots[8].surface, nullptr);
    EXPECT_EQ(Logged(lines), std::vector<std::string>{SbmLine(path, u8"の展開に失敗しました。\n")});
    EXPECT_EQ(Count("IDirectDrawSurface::ReleaseDC"), 1)
        << "the back buffer's context is handed back";
}

TEST_F(Loaders, AnSbmIsNotMadeWithoutTheBackBuffersContext) {
    Start(16);
    std::string path = WriteFile("pic.sbm", Good());
    // A lost surface gives no device context, and the loader needs the back buffer's to make its
    // bitmap, so it stops before CreateDIBitmap.
    host::LoseSurface(g_DDraw.back);
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(LoadSbmSlot(8, path.c_str(), 1), 0);
    EXPECT_EQ(ImageSlots[8].surface, nullptr);
    EXPECT_EQ(Count("CreateDIBitmap"), 0);
    EXPECT_EQ(Logged(lines), std::vector<std::string>{SbmLine(path, u8"の展開に失敗しました。\n")});
}

} // namespace
} // namespace images_test
