// The slot table: the clipped fast blit, the colour key from the top-left pixel, blank slots
// and the work buffer, reloading a lost image, releasing every slot.
#include "tests/images/images_fixture.h"

namespace images_test {
namespace {

// Pixel (x, y) of the test picture: every one different and none black.
uint32_t PatternAt(int x, int y) {
    return 1u + (uint32_t)x + 32u * (uint32_t)y;
}

class Slots : public ImagesTest {
  protected:
    // A 32x32 picture in slot 0, drawn without a key, on a 16-bit display with a black back
    // buffer.
    void StartWithPattern() {
        Start(16);
        ASSERT_EQ(CreateBlankSlot(0, 32, 32, 0), 1);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                host::WriteSurfacePixel(ImageSlots[0].surface, x, y, PatternAt(x, y));
        ASSERT_EQ(g_DDraw.ClearBackBuffer(0), 1);
        host::ClearJournal();
    }
    static std::string BltFastLine(int x, int y, WORD index, const RECT& r, DWORD flags) {
        char buf[160];
        snprintf(buf, sizeof buf, "IDirectDrawSurface::BltFast(%d, %d, %s, {%d, %d, %d, %d}, %#x)",
                 x, y, host::ObjectName(ImageSlots[index].surface).c_str(), r.left, r.top, r.right,
                 r.bottom, flags);
        return buf;
    }
    // The back buffer holds source rectangle `r` of the pattern at (x, y) and black elsewhere.
    static void ExpectDrawn(int x, int y, const RECT& r) {
        host::Image back = BackImage();
        int wrong = 0;
        for (int by = 0; by < back.height; ++by)
            for (int bx = 0; bx < back.width; ++bx) {
                bool inside = bx >= x && by >= y && bx < x + (r.right - r.left) &&
                              by < y + (r.bottom - r.top);
                uint32_t want = inside ? PatternAt(r.left + bx - x, r.top + by - y) : 0;
                if (back.Pixel(bx, by) != want && wrong++ < 5)
                    ADD_FAILURE() << "back buffer at " << bx << "," << by << ": "
                                  << back.Pixel(bx, by) << ", expected " << want;
            }
    }
};

struct ClipCase {
    const char* name;
    int x, y;
    bool drawn;
    RECT src; // what BltFast is asked for
    int atX, atY;
};

class SlotClipping : public Slots, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(SlotClipping, ClipsToTheScreenEdges) {
    const ClipCase& c = GetParam();
    StartWithPattern();
    ASSERT_EQ(g_DDraw.clipLeft, 0);
    ASSERT_EQ(g_DDraw.clipRight, 640);
    ASSERT_EQ(g_DDraw.clipTop, 0);
    ASSERT_EQ(g_DDraw.clipBottom, 480);
    EXPECT_EQ(BlitSlot(c.x, c.y, 0, 0, 0, -1, -1), c.drawn ? 1 : 0);
    std::vector<std::string> want;
    if (c.drawn) want.push_back(BltFastLine(c.atX, c.atY, 0, c.src, DDBLTFAST_WAIT));
    EXPECT_EQ(Calls({"IDirectDrawSurface::BltFast"}), want);
    if (c.drawn)
        ExpectDrawn(c.atX, c.atY, c.src);
    else
        EXPECT_TRUE(AllBlack(BackImage()));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SlotClipping,
    ::testing::Values(ClipCase{"Inside", 100, 200, true, {0, 0, 32, 32}, 100, 200},
                      ClipCase{"LeftEdge", -10, 5, true, {10, 0, 32, 32}, 0, 5},
                      ClipCase{"RightEdge", 620, 0, true, {0, 0, 20, 32}, 620, 0},
                      ClipCase{"TopEdge", 5, -10, true, {0, 10, 32, 32}, 5, 0},
                      ClipCase{"BottomEdge", 5, 460, true, {0, 0, 32, 20}, 5, 460},
                      ClipCase{"TopLeftCorner", -4, -6, true, {4, 6, 32, 32}, 0, 0},
                      ClipCase{"OnTheBottomRightEdges", 608, 448, true, {0, 0, 32, 32}, 608, 448},
                      ClipCase{"PastTheRight", 640, 0, false, {}, 0, 0},
                      ClipCase{"PastTheLeft", -32, 0, false, {}, 0, 0},
                      ClipCase{"PastTheTop", 0, -32, false, {}, 0, 0},
                      ClipCase{"PastTheBottom", 0, 480, false, {}, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(Slots, ClipsToTheDisplaysClipEdgesWhateverTheyAre) {
    StartWithPattern();
    g_DDraw.clipLeft = 100;
    g_DDraw.clipTop = 50;
    g_DDraw.clipRight = 120;
    g_DDraw.clipBottom = 70;
    EXPECT_EQ(BlitSlot(90, 40, 0, 0, 0, -1, -1), 1);
    RECT r = {10, 10, 30, 30};
    EXPECT_EQ(Calls({"IDirectDrawSurface::BltFast"}),
              std::vector<std::string>{BltFastLine(100, 50, 0, r, 0x10)});
    ExpectDrawn(100, 50, r);
}

struct SourceCase {
    const char* name;
    int left, top, right, bottom; // BlitSlot's source edges
    RECT asked;                   // what BltFast is asked for
    int result;
};

class SlotSource : public Slots, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SlotSource, MinusOneEdgesStandForTheImageSize) {
    const SourceCase& c = GetParam();
    StartWithPattern();
    EXPECT_EQ(BlitSlot(100, 100, 0, c.left, c.top, c.right, c.bottom), c.result);
    EXPECT_EQ(Calls({"IDirectDrawSurface::BltFast"}),
              std::vector<std::string>{BltFastLine(100, 100, 0, c.asked, 0x10)});
    if (c.result)
        ExpectDrawn(100, 100, c.asked);
    else
        EXPECT_TRUE(AllBlack(BackImage()));
}

// A rectangle that reaches outside the image is DirectDraw's to refuse.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, SlotSource,
    ::testing::Values(SourceCase{"WholeImage", 0, 0, -1, -1, {0, 0, 32, 32}, 1},
                      SourceCase{"RightFromTheWidth", 0, 4, -1, 20, {0, 4, 32, 20}, 1},
                      SourceCase{"BottomFromTheHeight", 4, 0, 20, -1, {4, 0, 20, 32}, 1},
                      SourceCase{"Explicit", 4, 6, 12, 14, {4, 6, 12, 14}, 1},
                      SourceCase{"ShiftedWholeSizeReachesOutside", 8, 4, -1, -1, {8, 4, 40, 36}, 0},
                      SourceCase{"ExplicitOutside", 0, 0, 33, 32, {0, 0, 33, 32}, 0}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST_F(Slots, NothingIsDrawnFromEmptyOrOutOfRangeSlotsOrWithoutABackBuffer) {
    StartWithPattern();
    CreateWorkBuffer();
    ASSERT_NE(ImageSlots[256].surface, nullptr);
    host::ClearJournal();
    EXPECT_EQ(BlitSlot(0, 0, 1, 0, 0, -1, -1), 0) << "empty slot";
    EXPECT_EQ(BlitSlot(0, 0, 256, 0, 0, -1, -1), 0) << "the work buffer";
    EXPECT_EQ(BlitSlot(0, 0, 65535, 0, 0, -1, -1), 0);
    IDirectDrawSurface* back = g_DDraw.back;
    g_DDraw.back = nullptr;
    EXPECT_EQ(BlitSlot(0, 0, 0, 0, 0, -1, -1), 0) << "no back buffer";
    g_DDraw.back = back;
    EXPECT_EQ(Count("IDirectDrawSurface::BltFast"), 0);

    host::FailCall("IDirectDrawSurface::BltFast", DDERR_GENERIC);
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(BlitSlot(0, 0, 0, 0, 0, -1, -1), 0) << "refused other than by loss";
    EXPECT_EQ(Count("IDirectDrawSurface::IsLost"), 0);
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});
}

TEST_F(Slots, ReleaseAllSlotsReleasesEverySurfaceAndKeepsTheRestOfTheRecords) {
    StartWithPattern();
    CreateWorkBuffer();
    ASSERT_EQ(CreateBlankSlot(7, 3, 2, 1), 1);
    strcpy(ImageSlots[7].name, "seven.bmp");
    ImageSlots[7].colorKey = 0x1234;
    size_t before = DisplayObjects().size();
    ReleaseAllSlots();
    for (int i = 0; i < ImageSlotCount; ++i)
        ASSERT_EQ(ImageSlots[i].surface, nullptr) << "slot " << i;
    EXPECT_EQ(DisplayObjects().size(), before - 3);
    EXPECT_EQ(ImageSlots[7].width, 3);
    EXPECT_EQ(ImageSlots[7].height, 2);
    EXPECT_EQ(ImageSlots[7].transparent, 1);
    EXPECT_EQ(ImageSlots[7].colorKey, 0x1234u);
    EXPECT_STREQ(ImageSlots[7].name, "seven.bmp");
    EXPECT_EQ(ImageSlots[256].width, 640);
    for (WORD i : {0, 7})
        EXPECT_EQ(BlitSlot(0, 0, i, 0, 0, -1, -1), 0);
    ReleaseAllSlots(); // twice does no harm
}

// ---- the colour key ----

struct KeyCase {
    int bpp;
    uint32_t topLeft, next; // the first two pixels of the picture
    DWORD key;
};

class SlotColorKey : public ImagesTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SlotColorKey, IsTheTopLeftPixelAlone) {
    const KeyCase& c = GetParam();
    Start(c.bpp);
    ASSERT_EQ(g_DDraw.bpp, c.bpp);
    ASSERT_EQ(CreateBlankSlot(1, 4, 2, 1), 1);
    host::WriteSurfacePixel(ImageSlots[1].surface, 0, 0, c.topLeft);
    host::WriteSurfacePixel(ImageSlots[1].surface, 1, 0, c.next);
    host::ClearJournal();
    SetSlotColorKey(1);
    EXPECT_EQ(ImageSlots[1].colorKey, c.key);
    DDCOLORKEY set = {0, 0};
    ASSERT_TRUE(host::SurfaceSourceKey(ImageSlots[1].surface, &set));
    EXPECT_EQ(set.dwColorSpaceLowValue, c.key);
    EXPECT_EQ(set.dwColorSpaceHighValue, c.key);
    char line[80];
    snprintf(line, sizeof line, "IDirectDrawSurface::SetColorKey(0x8, {%#x, %#x})", c.key, c.key);
    EXPECT_EQ(Calls({"IDirectDrawSurface::"}),
              (std::vector<std::string>{"IDirectDrawSurface::Lock(0, 0x1, 0)",
                                        "IDirectDrawSurface::Unlock(bits)", line}));
}

INSTANTIATE_TEST_SUITE_P(Depths, SlotColorKey,
                         ::testing::Values(KeyCase{8, 0x12, 0x34, 0x12},
                                           KeyCase{16, 0x1234, 0xABCD, 0x1234},
                                           KeyCase{24, 0x123456, 0xABCDEF, 0x123456},
                                           KeyCase{32, 0xAB123456, 0xCDCDCDCD, 0xAB123456}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::to_string(info.param.bpp) + "Bit";
                         });

TEST_F(Slots, AFailedLockLeavesTheKeyAlone) {
    Start(16);
    ASSERT_EQ(CreateBlankSlot(1, 4, 4, 1), 1);
    ImageSlots[1].colorKey = 0x5555;
    host::FailCall("IDirectDrawSurface::Lock", DDERR_SURFACEBUSY);
    host::ClearJournal();
    SetSlotColorKey(1);
    EXPECT_EQ(ImageSlots[1].colorKey, 0x5555u);
    EXPECT_EQ(Count("IDirectDrawSurface::SetColorKey"), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::Unlock"), 0);
}

struct TransparencyCase {
    const char* name;
    int transparent;
    std::vector<uint32_t> seen; // the four back-buffer pixels after the blit
};

class SlotTransparency : public ImagesTest,
                         public ::testing::WithParamInterface<TransparencyCase> {};

TEST_P(SlotTransparency, KeyPixelsShowTheBackBuffer) {
    const TransparencyCase& c = GetParam();
    Start(16);
    const uint32_t key = 0x0F0F, a = 0x1111, b = 0x2222;
    ASSERT_EQ(CreateBlankSlot(2, 4, 1, c.transparent), 1);
    const uint32_t picture[4] = {key, a, key, b};
    for (int x = 0; x < 4; ++x)
        host::WriteSurfacePixel(ImageSlots[2].surface, x, 0, picture[x]);
    SetSlotColorKey(2);
    ASSERT_EQ(g_DDraw.ClearBackBuffer(RGB(0, 0, 255)), 1); // 0x001F
    host::ClearJournal();
    ASSERT_EQ(BlitSlot(10, 20, 2, 0, 0, -1, -1), 1);
    std::string line = "IDirectDrawSurface::BltFast(10, 20, " +
                       host::ObjectName(ImageSlots[2].surface) +
                       (c.transparent ? ", {0, 0, 4, 1}, 0x11)" : ", {0, 0, 4, 1}, 0x10)");
    EXPECT_EQ(Calls({"IDirectDrawSurface::BltFast"}), std::vector<std::string>{line});
    host::Image back = BackImage();
    std::vector<uint32_t> seen;
    for (int x = 9; x < 15; ++x)
        seen.push_back(back.Pixel(x, 20));
    EXPECT_EQ(seen, c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Flag, SlotTransparency,
    ::testing::Values(TransparencyCase{"Transparent", 1, {0x1F, 0x1F, 0x1111, 0x1F, 0x2222, 0x1F}},
                      TransparencyCase{"Opaque", 0, {0x1F, 0x0F0F, 0x1111, 0x0F0F, 0x2222, 0x1F}}),
    [](const ::testing::TestParamInfo<TransparencyCase>& info) {
        return std::string(info.param.name);
    });

// ---- blank slots and the work buffer ----

struct BlankCase {
    const char* name;
    WORD index;
    int width, height, transparent;
    int result;
    bool surface;              // slot 5 holds a surface afterwards
    int keptWidth, keptHeight; // slot 5's recorded size afterwards
};

class BlankSlots : public ImagesTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankSlots, FollowTheIndexAndSizeRules) {
    const BlankCase& c = GetParam();
    Start(16);
    // Slot 5 holds an old 4x4 picture with a name and a key.
    ASSERT_EQ(CreateBlankSlot(5, 4, 4, 0), 1);
    strcpy(ImageSlots[5].name, "old.bmp");
    ImageSlots[5].colorKey = 0x77;
    std::string old = host::ObjectName(ImageSlots[5].surface);
    host::ClearJournal();

    EXPECT_EQ(CreateBlankSlot(c.index, c.width, c.height, c.transparent), c.result);
    const ImageSlot& s = ImageSlots[5];
    EXPECT_EQ(s.surface != nullptr, c.surface);
    EXPECT_EQ(s.width, c.keptWidth);
    EXPECT_EQ(s.height, c.keptHeight);
    EXPECT_STREQ(s.name, "old.bmp");
    EXPECT_EQ(s.colorKey, 0x77u);
    EXPECT_EQ(Count("IDirectDrawSurface::SetColorKey"), 0);
    if (c.index != 5) {
        EXPECT_EQ(host::ObjectName(s.surface), old) << "another slot was left alone";
        EXPECT_TRUE(Calls({"IDirectDraw", "IDirectDrawSurface"}).empty());
    } else if (c.surface) {
        char create[96];
        snprintf(create, sizeof create,
                 "IDirectDraw::CreateSurface({flags 0x7, caps 0x840, %dx%d})", c.width, c.height);
        EXPECT_EQ(Count(create), 1) << "asked for in system memory";
        EXPECT_EQ(Count("IDirectDrawSurface::Blt(0, 0, 0, 0x1000400, {fill 0})"), 1);
        host::Image img = SlotImage(5);
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_TRUE(AllBlack(img));
        EXPECT_EQ(s.transparent, c.transparent);
    } else {
        EXPECT_EQ(Count("IDirectDraw::CreateSurface"), 0);
        EXPECT_EQ(Count("IDirectDrawSurface::Release()"), 1) << "the old picture is released";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BlankSlots,
    ::testing::Values(BlankCase{"Made", 5, 8, 2, 1, 1, true, 8, 2},
                      BlankCase{"ZeroWidthStaysEmpty", 5, 0, 10, 0, 1, false, 0, 10},
                      BlankCase{"ZeroHeightStaysEmpty", 5, 10, 0, 0, 1, false, 10, 0},
                      BlankCase{"NegativeWidthEmptiesKeepingTheSize", 5, -1, 10, 0, 0, false, 4, 4},
                      BlankCase{"NegativeHeightEmptiesKeepingTheSize", 5, 10, -1, 0, 0, false, 4,
                                4},
                      BlankCase{"Index257IsRefused", 257, 8, 8, 0, 0, true, 4, 4},
                      BlankCase{"IndexFFFFIsRefused", 65535, 8, 8, 0, 0, true, 4, 4}),
    [](const ::testing::TestParamInfo<BlankCase>& info) { return std::string(info.param.name); });

TEST_F(Slots, ABlankSlotWithoutASurfaceIsEmpty) {
    Start(16);
    host::FailCall("IDirectDraw::CreateSurface", DDERR_OUTOFMEMORY);
    EXPECT_EQ(CreateBlankSlot(5, 8, 8, 1), 0);
    EXPECT_EQ(ImageSlots[5].surface, nullptr);
    EXPECT_EQ(Count("IDirectDrawSurface::Blt("), 0);
}

TEST_F(Slots, TheWorkBufferIsMadeOnceAt640x480WhateverTheMode) {
    Start(16);
    g_DDraw.width = 320; // the size does not follow the mode
    g_DDraw.height = 240;
    size_t lines = host::DebugOutput().size();
    CreateWorkBuffer();
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});
    ASSERT_NE(ImageSlots[256].surface, nullptr);
    EXPECT_EQ(Count("IDirectDraw::CreateSurface({flags 0x7, caps 0x840, 640x480})"), 1);
    EXPECT_EQ(ImageSlots[256].transparent, 1);
    std::string made = host::ObjectName(ImageSlots[256].surface);
    EXPECT_EQ(CreateBlankSlot(256, 8, 8, 0), 0) << "taken";
    EXPECT_EQ(host::ObjectName(ImageSlots[256].surface), made);
    EXPECT_EQ(ImageSlots[256].width, 640);
    ReleaseAllSlots();
    EXPECT_EQ(CreateBlankSlot(256, 8, 8, 0), 1) << "free again";
}

TEST_F(Slots, AWorkBufferThatCannotBeMadeIsLogged) {
    Start(16);
    host::FailCall("IDirectDraw::CreateSurface", DDERR_OUTOFMEMORY);
    size_t lines = host::DebugOutput().size();
    CreateWorkBuffer();
    EXPECT_EQ(ImageSlots[256].surface, nullptr);
    EXPECT_EQ(Logged(lines), Cp932All({u8"作業用バッファの構築に失敗しました。\n"}));
}

// ---- lost images ----

class LostImages : public ImagesTest {
  protected:
    // pic.bmp in slot 2, transparent, on a 32-bit display: its picture is the pattern in
    // 0x00RRGGBB with a white top-left pixel as its key.
    void StartWithPicture(const std::string& file = "pic.bmp") {
        Start(32);
        path = WriteBmp(file, 8, 8, PictureAt);
        ASSERT_EQ(LoadBitmapSlot(2, path.c_str(), 1), 1);
        ASSERT_EQ(g_DDraw.ClearBackBuffer(0), 1);
        host::ClearJournal();
    }
    static uint32_t PictureAt(int x, int y) {
        return x + y == 0 ? 0xFFFFFFu : 0x100000u * (uint32_t)(x + 1) + (uint32_t)y;
    }
    void ExpectPictureAt(int atX, int atY) {
        host::Image back = BackImage();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t want =
                    x + y == 0 ? 0 : PictureAt(x, y); // the key pixel shows the black behind
                ASSERT_EQ(back.Pixel(atX + x, atY + y), want) << "at " << x << "," << y;
            }
    }
    std::string ReloadLine() const {
        return Cp932(u8"BUFFER LOST:BMP[" + path + u8"]をリロードします。\n");
    }
    std::string path;
};

TEST_F(LostImages, ALostImageIsReloadedOnceAndDrawnAgainNextFrame) {
    StartWithPicture();
    std::string before = host::ObjectName(ImageSlots[2].surface);
    host::LoseSurface(ImageSlots[2].surface);
    size_t lines = host::DebugOutput().size();

    EXPECT_EQ(BlitSlot(40, 30, 2, 0, 0, -1, -1), 1) << "found lost and reloaded";
    EXPECT_EQ(Logged(lines), std::vector<std::string>{ReloadLine()});
    EXPECT_TRUE(AllBlack(BackImage())) << "missing from this frame";
    EXPECT_NE(host::ObjectName(ImageSlots[2].surface), before) << "a new surface";
    EXPECT_STREQ(ImageSlots[2].name, path.c_str());
    EXPECT_EQ(ImageSlots[2].transparent, 1);
    EXPECT_EQ(ImageSlots[2].colorKey, 0xFFFFFFu);
    EXPECT_EQ(SlotReloading, 0);
    // Restore first, then the loader with the slot's own name; the new surface is not asked
    // for in system memory.
    int restore = host::JournalFind("IDirectDrawSurface::Restore()");
    int load = host::JournalFind("LoadImageA(0, " + path + ", 0, 0, 0, 0x2010)");
    EXPECT_NE(restore, -1);
    EXPECT_GT(load, restore);
    EXPECT_EQ(Calls({"IDirectDraw::CreateSurface"}),
              std::vector<std::string>{"IDirectDraw::CreateSurface({flags 0x7, caps 0x40, 8x8})"});

    EXPECT_EQ(BlitSlot(40, 30, 2, 0, 0, -1, -1), 1);
    ExpectPictureAt(40, 30);
    EXPECT_EQ(Logged(lines).size(), 1u) << "reloaded once";
}

TEST_F(LostImages, ALostBackBufferLeavesTheIntactImageAlone) {
    StartWithPicture();
    std::string before = host::ObjectName(ImageSlots[2].surface);
    host::LoseSurface(g_DDraw.back);
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(BlitSlot(0, 0, 2, 0, 0, -1, -1), 1);
    EXPECT_EQ(Logged(lines), std::vector<std::string>{});
    EXPECT_EQ(host::ObjectName(ImageSlots[2].surface), before);
    EXPECT_EQ(Count("LoadImageA"), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::Restore"), 0);
}

TEST_F(LostImages, AReloadThatFailsLeavesTheSlotEmpty) {
    StartWithPicture();
    host::LoseSurface(ImageSlots[2].surface);
    unlink(path.c_str());
    size_t lines = host::DebugOutput().size();
    EXPECT_EQ(BlitSlot(0, 0, 2, 0, 0, -1, -1), 1);
    EXPECT_EQ(Logged(lines),
              (std::vector<std::string>{
                  ReloadLine(), Cp932(u8"BMP[" + path + u8"]のオープンに失敗しました。\n")}));
    EXPECT_EQ(ImageSlots[2].surface, nullptr);
    EXPECT_EQ(BlitSlot(0, 0, 2, 0, 0, -1, -1), 0);
}

TEST_F(LostImages, TheLongestNameIsHandedBackWhole) {
    Start(32);
    // 255 characters in all, the file's own name included.
    std::string file(255 - tempDir.size() - 1 - 4, 'n');
    path = WriteBmp(file + ".bmp", 2, 2, [](int, int) { return 0x102030u; });
    ASSERT_EQ(path.size(), 255u);
    ASSERT_EQ(LoadBitmapSlot(9, path.c_str(), 0), 1);
    host::LoseSurface(ImageSlots[9].surface);
    host::ClearJournal();
    EXPECT_EQ(BlitSlot(0, 0, 9, 0, 0, -1, -1), 1);
    EXPECT_STREQ(ImageSlots[9].name, path.c_str());
    EXPECT_EQ(Count("LoadImageA(0, " + path + ", "), 1);
    ASSERT_NE(ImageSlots[9].surface, nullptr);
    EXPECT_EQ(SlotImage(9).Pixel(1, 1), 0x102030u);
}

struct ReloadLoaderCase {
    const char* name;
    const char* file;
    bool sbm; // reloaded by the SBM loader
};

class ReloadLoader : public LostImages, public ::testing::WithParamInterface<ReloadLoaderCase> {};

TEST_P(ReloadLoader, ChosenByALowerCaseSbmInTheName) {
    const ReloadLoaderCase& c = GetParam();
    Start(32);
    path = WriteFile(c.file, testing_support::BuildSbmPicture(4, 1, ByteVector(12, 0x80)));
    ASSERT_EQ(LoadSbmSlot(4, path.c_str(), 0), 1);
    host::LoseSurface(ImageSlots[4].surface);
    host::ClearJournal();
    EXPECT_EQ(BlitSlot(0, 0, 4, 0, 0, -1, -1), 1);
    EXPECT_EQ(Count("CreateDIBitmap("), c.sbm ? 1 : 0);
    EXPECT_EQ(Count("LoadImageA("), c.sbm ? 0 : 1);
    EXPECT_EQ(ImageSlots[4].surface != nullptr, c.sbm) << "a BMP reader cannot read an SBM file";
}

INSTANTIATE_TEST_SUITE_P(Names, ReloadLoader,
                         ::testing::Values(ReloadLoaderCase{"Extension", "face.sbm", true},
                                           ReloadLoaderCase{"InsideTheName", "face.sbm.old", true},
                                           ReloadLoaderCase{"UpperCase", "face.SBM", false}),
                         [](const ::testing::TestParamInfo<ReloadLoaderCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace images_test
