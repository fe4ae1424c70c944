// The stand-in's bitmaps: loading from resources and files, GetObjectA, memory DCs, BitBlt and
// StretchBlt across formats and clips, colour tables, CreateDIBitmap, faults.
#include "platform/host/core.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/fixture.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testing_support::BmpFile;
using testing_support::BuildBmp;
using testing_support::ByteVector;

namespace {

uint32_t To565(uint32_t rgb) {
    return ((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F);
}

// A device context over pixel memory of its own, as a DirectDraw surface's DC would be.
struct PixelDc {
    PixelDc(int w, int h, int bpp) : dc(new host::Dc(host::Dc::Type::Surface)) {
        dc->target = std::make_shared<host::PixelBuffer>(w, h, bpp);
    }
    ~PixelDc() { delete dc; }
    HDC hdc() const { return reinterpret_cast<HDC>(static_cast<host::Object*>(dc)); }
    host::PixelBuffer& pixels() const { return *dc->target; }
    uint32_t at(int x, int y) const { return pixels().Read(x, y); }
    host::Dc* dc;
};

// A 4-bit picture: 4 x 2, colours by index.
BmpFile FourBit() {
    BmpFile f;
    f.width = 4;
    f.height = 2;
    f.bitCount = 4;
    f.colors = {0xFFFFFF, 0x402000, 0xFF0000, 0x0000F0, 0x10E020};
    f.clrUsed = 5;
    f.pixels = {0, 1, 2, 3, 4, 3, 2, 1};
    return f;
}

class Bitmaps : public HostTest {
  protected:
    void TearDown() override {
        for (auto& p : files)
            remove(p.c_str());
    }
    // A file of this test's own (ctest runs tests in parallel processes).
    std::string WriteFile(const ByteVector& bytes, const char* suffix = ".bmp") {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name)
            if (!isalnum((unsigned char)ch)) ch = '_';
        std::string path = ::testing::TempDir() + "bitmaps_" + name + "_" +
                           std::to_string(getpid()) + "_" + std::to_string(files.size()) + suffix;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        files.push_back(path);
        return path;
    }
    HBITMAP LoadFile(const ByteVector& bytes, UINT flags = LR_CREATEDIBSECTION | LR_LOADFROMFILE) {
        std::string path = WriteFile(bytes);
        return (HBITMAP)LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags);
    }
    HBITMAP LoadTest1() {
        return (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), "TEST1", IMAGE_BITMAP, 0, 0,
                                   LR_CREATEDIBSECTION);
    }
    // A memory DC with `bm` selected; the DC is deleted at the end of the test.
    HDC Select(HBITMAP bm) {
        HDC mem = CreateCompatibleDC(nullptr);
        EXPECT_NE(mem, nullptr);
        EXPECT_NE(SelectObject(mem, bm), nullptr);
        return mem;
    }
    BITMAP Info(HBITMAP bm) {
        BITMAP b = {};
        EXPECT_EQ(GetObjectA(bm, sizeof b, &b), (int)sizeof b);
        return b;
    }
    std::vector<std::string> files;
};

} // namespace

// ---- loading ----

TEST_F(Bitmaps, Test1IsA32By32SixteenColourDibSectionOfTheModule) {
    HBITMAP bm = LoadTest1();
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(host::JournalWith("LoadImageA"),
              std::vector<std::string>{"LoadImageA(" + host::Name(host::Instance()) +
                                       ", TEST1, 0, 0, 0, 0x2000)"});
    BITMAP b = Info(bm);
    EXPECT_EQ(b.bmType, 0);
    EXPECT_EQ(b.bmWidth, 32);
    EXPECT_EQ(b.bmHeight, 32);
    EXPECT_EQ(b.bmWidthBytes, 16);
    EXPECT_EQ(b.bmPlanes, 1);
    EXPECT_EQ(b.bmBitsPixel, 4);
    EXPECT_NE(b.bmBits, nullptr);

    HDC mem = Select(bm);
    RGBQUAD table[256] = {};
    EXPECT_EQ(GetDIBColorTable(mem, 0, 256, table), 16u);
    EXPECT_EQ(table[0].rgbRed + table[0].rgbGreen + table[0].rgbBlue, 3 * 255);

    PixelDc screen(32, 32, 32);
    EXPECT_TRUE(BitBlt(screen.hdc(), 0, 0, 32, 32, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(screen.at(0, 0), 0xFFFFFFu) << "the ground is white";
    EXPECT_EQ(screen.at(13, 1), 0x402000u) << "the outline's first pixel";
    EXPECT_EQ(screen.at(16, 16), 0xFFD820u) << "the face";
}

TEST_F(Bitmaps, ResourceNamesIgnoreCaseAndNumbersAreResourceIds) {
    host::AddBitmapResource("Extra", BuildBmp(FourBit()));
    const ByteVector file = BuildBmp(FourBit());
    host::AddBitmapResource("#5", ByteVector(file.begin() + 14, file.end())); // packed DIB
    HINSTANCE self = host::Instance();
    EXPECT_NE(LoadImageA(self, "test1", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_NE(LoadBitmapA(self, "EXTRA"), nullptr);
    HBITMAP byId = LoadBitmapA(self, MAKEINTRESOURCEA(5));
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(Info(byId).bmWidth, 4);
    EXPECT_EQ(host::JournalWith("LoadBitmapA").back(), "LoadBitmapA(" + host::Name(self) + ", #5)");
}

TEST_F(Bitmaps, MissingResourcesGiveNoBitmap) {
    host::AddBitmapResource("BROKEN", ByteVector{'B', 'M', 1, 2, 3});
    host::RemoveBitmapResource("TEST1");
    struct Case {
        HINSTANCE instance;
        const char* name;
    } cases[] = {
        {host::Instance(), "TEST1"},                    // unregistered
        {host::Instance(), "NOSUCH"},                   // never there
        {host::Instance(), "BROKEN"},                   // malformed data
        {nullptr, "TEST1"},                             // no module: system bitmaps only
        {reinterpret_cast<HINSTANCE>(0x1234), "EXTRA"}, // not this module
    };
    const int before = host::LiveObjects();
    for (const Case& c : cases) {
        EXPECT_EQ(LoadImageA(c.instance, c.name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr)
            << c.name;
        EXPECT_EQ(LoadBitmapA(c.instance, c.name), nullptr) << c.name;
    }
    EXPECT_EQ(host::LiveObjects(), before);
}

TEST_F(Bitmaps, FileKeepsItsDepthAndItsRowsAsBmBits) {
    BmpFile f;
    f.width = 3;
    f.height = 2;
    f.bitCount = 24;
    f.pixels = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
    std::string path = WriteFile(BuildBmp(f));
    HBITMAP bm = (HBITMAP)LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                     LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(host::JournalWith("LoadImageA"),
              std::vector<std::string>{"LoadImageA(0, " + path + ", 0, 0, 0, 0x2010)"});
    BITMAP b = Info(bm);
    EXPECT_EQ(b.bmWidth, 3);
    EXPECT_EQ(b.bmHeight, 2);
    EXPECT_EQ(b.bmBitsPixel, 24);
    EXPECT_EQ(b.bmWidthBytes, 12);
    ASSERT_NE(b.bmBits, nullptr);
    // Bottom-up: the first stored row is the picture's lower one, blue byte first.
    const uint8_t* bits = static_cast<const uint8_t*>(b.bmBits);
    EXPECT_EQ(bits[0], 0xC0);
    EXPECT_EQ(bits[1], 0xB0);
    EXPECT_EQ(bits[2], 0xA0);
    EXPECT_EQ(bits[12], 0x30);
    EXPECT_EQ(bits[14], 0x10);

    HDC mem = Select(bm);
    PixelDc same(3, 2, 24);
    BitBlt(same.hdc(), 0, 0, 3, 2, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(same.at(2, 0), 0x708090u);
    EXPECT_EQ(same.at(1, 1), 0xD0E0F0u);
}

TEST_F(Bitmaps, MalformedOrMissingFilesAreRefused) {
    ByteVector good = BuildBmp(FourBit());
    ByteVector truncated(good.begin(), good.end() - 1);
    ByteVector zeroWidth = good;
    testing_support::PutLe32(zeroWidth, 18, 0);
    ByteVector huge = good;
    testing_support::PutLe32(huge, 18, 0x7FFFFFFF);
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", ::testing::TempDir() + "no_such_picture.bmp"},
        {"empty", WriteFile({})},
        {"not a BMP", WriteFile({'G', 'I', 'F', '8', '9', 'a'})},
        {"truncated rows", WriteFile(truncated)},
        {"zero width", WriteFile(zeroWidth)},
        {"huge width", WriteFile(huge)},
        {"a directory", ::testing::TempDir()},
    };
    const int before = host::LiveObjects();
    for (const Case& c : cases)
        EXPECT_EQ(LoadImageA(nullptr, c.path.c_str(), IMAGE_BITMAP, 0, 0,
                             LR_CREATEDIBSECTION | LR_LOADFROMFILE),
                  nullptr)
            << c.what;
    EXPECT_EQ(host::LiveObjects(), before);
    EXPECT_NE(LoadFile(good), nullptr) << "the intact file loads";
}

// ---- GetObjectA ----

TEST_F(Bitmaps, RowWidthsArePaddedToWordsForDdbsAndDoubleWordsForDibSections) {
    struct Case {
        int width;
        uint16_t bits;
        LONG dib, ddb;
    } cases[] = {{3, 4, 4, 2},  {17, 1, 4, 4},   {5, 8, 8, 6},
                 {3, 16, 8, 6}, {3, 24, 12, 10}, {3, 32, 12, 12}};
    for (const Case& c : cases) {
        BmpFile f;
        f.width = c.width;
        f.bitCount = c.bits;
        if (c.bits <= 8) {
            f.colors = {0x000000, 0xFFFFFF};
            f.clrUsed = 2;
        }
        const ByteVector file = BuildBmp(f);
        for (bool dib : {true, false}) {
            HBITMAP bm = LoadFile(file, LR_LOADFROMFILE | (dib ? LR_CREATEDIBSECTION : 0));
            ASSERT_NE(bm, nullptr);
            BITMAP b = Info(bm);
            EXPECT_EQ(b.bmWidthBytes, dib ? c.dib : c.ddb)
                << c.width << "x" << c.bits << " dib " << dib;
            EXPECT_EQ(b.bmBitsPixel, c.bits);
            EXPECT_EQ(b.bmBits != nullptr, dib);
        }
    }
}

TEST_F(Bitmaps, GetObjectAAnswersOnlyForLiveBitmapsAndWholeStructures) {
    HBITMAP bm = LoadTest1();
    BITMAP b = {};
    EXPECT_EQ(GetObjectA(bm, 0, nullptr), (int)sizeof(BITMAP)) << "size asked for";
    EXPECT_EQ(GetObjectA(bm, sizeof b - 1, &b), 0);
    EXPECT_EQ(b.bmWidth, 0) << "nothing written into a short buffer";
    EXPECT_EQ(GetObjectA(nullptr, sizeof b, &b), 0);
    EXPECT_EQ(GetObjectA(reinterpret_cast<HANDLE>(0x4321), sizeof b, &b), 0);
    EXPECT_EQ(host::JournalWith("GetObjectA").front(), "GetObjectA(" + host::Name(bm) + ", 0)");
}

// ---- memory device contexts ----

TEST_F(Bitmaps, MemoryDcSelectsOneBitmapAtATimeAndGivesTheStockOneBack) {
    HBITMAP a = LoadTest1();
    HBITMAP b = LoadTest1();
    const int before = host::LiveObjects();
    HDC one = CreateCompatibleDC(nullptr);
    HDC two = CreateCompatibleDC(one);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(host::LiveObjects(), before + 2) << "the stock bitmap is not counted";

    HGDIOBJ stock = GetCurrentObject(one, OBJ_BITMAP);
    BITMAP s = Info((HBITMAP)stock);
    EXPECT_EQ(s.bmWidth, 1);
    EXPECT_EQ(s.bmHeight, 1);
    EXPECT_EQ(s.bmBitsPixel, 1);

    EXPECT_EQ(SelectObject(one, a), stock);
    EXPECT_TRUE(host::BitmapIsSelected(host::Find(a)));
    EXPECT_EQ(SelectObject(two, a), nullptr) << "already in another DC";
    EXPECT_EQ(SelectObject(one, a), (HGDIOBJ)a) << "again into the same DC";
    EXPECT_EQ(SelectObject(one, b), (HGDIOBJ)a);
    EXPECT_FALSE(host::BitmapIsSelected(host::Find(a)));
    EXPECT_EQ(SelectObject(two, a), stock) << "free again";
    EXPECT_EQ(SelectObject(two, stock), (HGDIOBJ)a);
    EXPECT_EQ(GetCurrentObject(two, OBJ_BITMAP), stock) << "the stock bitmap is in both";

    EXPECT_TRUE(host::BitmapIsSelected(host::Find(b)));
    EXPECT_TRUE(DeleteDC(one));
    EXPECT_FALSE(host::BitmapIsSelected(host::Find(b))) << "the deleted DC let go of it";
    EXPECT_FALSE(host::BitmapIsSelected(host::Find(stock)));
    EXPECT_EQ(SelectObject(two, b), stock);
    EXPECT_TRUE(DeleteDC(two));
    EXPECT_FALSE(DeleteDC(two)) << "already gone";
    EXPECT_EQ(host::LiveObjects(), before);
}

TEST_F(Bitmaps, OnlyMemoryDcsTakeBitmapsAndAreDeleted) {
    HBITMAP bm = LoadTest1();
    PixelDc surface(4, 4, 16);
    EXPECT_EQ(SelectObject(surface.hdc(), bm), nullptr);
    EXPECT_FALSE(host::BitmapIsSelected(host::Find(bm)));
    EXPECT_FALSE(DeleteDC(surface.hdc()));
    EXPECT_EQ(
        host::JournalWith("host: "),
        std::vector<std::string>{"host: DeleteDC(" + host::Name(surface.hdc()) +
                                 "): a device context that was not created; release it instead"});
    EXPECT_NE(host::Find(surface.hdc()), nullptr);
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x777)), nullptr) << "dead DC";
}

TEST_F(Bitmaps, BrushesSelectIntoAnyDcAndReturnThePreviousOne) {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    EXPECT_EQ(SelectObject(mem, black), white) << "a new DC has the white brush";
    EXPECT_EQ(GetCurrentObject(mem, OBJ_BRUSH), black);
    EXPECT_EQ(SelectObject(mem, white), black);
}

// ---- BitBlt ----

namespace {
struct BlitDepthCase {
    int bpp;
    std::vector<uint32_t> expected; // the 4 x 2 picture's native values, top row first
};
} // namespace

TEST_F(Bitmaps, FourBitDibConvertsExactlyIntoEveryDepth) {
    // The 8-bit target's colours: black, near-white, red, blue, a green; nearest entries win.
    const std::vector<PALETTEENTRY> palette = {{0, 0, 0, 0},   {250, 250, 250, 0}, {200, 0, 0, 0},
                                               {0, 0, 200, 0}, {0, 200, 0, 0},     {80, 40, 0, 0}};
    const BlitDepthCase cases[] = {
        {8, {1, 5, 2, 3, 4, 3, 2, 5}},
        {16,
         {To565(0xFFFFFF), To565(0x402000), To565(0xFF0000), To565(0x0000F0), To565(0x10E020),
          To565(0x0000F0), To565(0xFF0000), To565(0x402000)}},
        {24, {0xFFFFFF, 0x402000, 0xFF0000, 0x0000F0, 0x10E020, 0x0000F0, 0xFF0000, 0x402000}},
        {32, {0xFFFFFF, 0x402000, 0xFF0000, 0x0000F0, 0x10E020, 0x0000F0, 0xFF0000, 0x402000}},
    };
    EXPECT_EQ(To565(0x402000), 0x4100u);
    HDC mem = Select(LoadFile(BuildBmp(FourBit())));
    for (const BlitDepthCase& c : cases) {
        PixelDc dst(4, 2, c.bpp);
        if (c.bpp == 8) std::copy(palette.begin(), palette.end(), dst.pixels().palette->begin());
        EXPECT_TRUE(BitBlt(dst.hdc(), 0, 0, 4, 2, mem, 0, 0, SRCCOPY));
        std::vector<uint32_t> got;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                got.push_back(dst.at(x, y));
        EXPECT_EQ(got, c.expected) << c.bpp << "-bit target";
    }
}

TEST_F(Bitmaps, SameFormatsCopyRawValues) {
    // Index 5 and index 0 are both black: a copy through colours would turn 5 into 0.
    BmpFile f;
    f.width = 2;
    f.bitCount = 8;
    f.colors = {0x000000, 0xFFFFFF, 0, 0, 0, 0x000000};
    f.clrUsed = 6;
    f.pixels = {5, 1};
    HDC mem = Select(LoadFile(BuildBmp(f)));
    PixelDc dst(2, 1, 8);
    (*dst.pixels().palette)[1] = PALETTEENTRY{255, 255, 255, 0};
    BitBlt(dst.hdc(), 0, 0, 2, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 5u);
    EXPECT_EQ(dst.at(1, 0), 1u);

    (*dst.pixels().palette)[7] = PALETTEENTRY{1, 1, 1, 0}; // palettes differ now
    BitBlt(dst.hdc(), 0, 0, 2, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 0u) << "converted: the first black entry";
}

namespace {
struct ClipCase {
    const char* what;
    int x, y, w, h, sx, sy;
    bool clip;
    RECT clipRect;
    std::vector<const char*> rows; // the 4 x 4 target afterwards: '.' untouched, else source letter
};

void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.what;
}

class BitmapClipping : public Bitmaps, public ::testing::WithParamInterface<ClipCase> {};
} // namespace

// The source: 4 x 4, each pixel a distinct grey (16 * (row * 4 + column) + 1) shown as 'a'..'p'.
TEST_P(BitmapClipping, WritesOnlyPixelsInsideBothBuffersAndTheClip) {
    const ClipCase& c = GetParam();
    BmpFile f;
    f.width = 4;
    f.height = 4;
    f.bitCount = 32;
    for (uint32_t i = 0; i < 16; ++i)
        f.pixels.push_back(0x010101u * (16 * i + 1));
    HDC mem = Select(LoadFile(BuildBmp(f)));
    PixelDc dst(4, 4, 32);
    dst.pixels().Fill(0xFF00FF);
    dst.dc->hasClip = c.clip;
    dst.dc->clip = c.clipRect;
    EXPECT_TRUE(BitBlt(dst.hdc(), c.x, c.y, c.w, c.h, mem, c.sx, c.sy, SRCCOPY));
    std::vector<std::string> got;
    for (int y = 0; y < 4; ++y) {
        std::string row;
        for (int x = 0; x < 4; ++x) {
            uint32_t v = dst.at(x, y);
            row += v == 0xFF00FF ? '.' : (char)('a' + ((v & 0xFF) - 1) / 16);
        }
        got.push_back(row);
    }
    EXPECT_EQ(got, std::vector<std::string>(c.rows.begin(), c.rows.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, BitmapClipping,
    ::testing::Values(
        ClipCase{"whole", 0, 0, 4, 4, 0, 0, false, {}, {"abcd", "efgh", "ijkl", "mnop"}},
        ClipCase{
            "off the top left", -1, -2, 4, 4, 0, 0, false, {}, {"jkl.", "nop.", "....", "...."}},
        ClipCase{
            "off the bottom right", 2, 3, 4, 4, 0, 0, false, {}, {"....", "....", "....", "..ab"}},
        ClipCase{"source overhangs", 0, 0, 4, 4, 2, 1, false, {}, {"gh..", "kl..", "op..", "...."}},
        ClipCase{"source before its start",
                 0,
                 0,
                 3,
                 2,
                 -1,
                 -1,
                 false,
                 {},
                 {"....", ".ab.", "....", "...."}},
        ClipCase{"clip rectangle",
                 0,
                 0,
                 4,
                 4,
                 0,
                 0,
                 true,
                 {1, 1, 3, 4},
                 {"....", ".fg.", ".jk.", ".no."}},
        ClipCase{
            "empty clip", 0, 0, 4, 4, 0, 0, true, {2, 2, 2, 2}, {"....", "....", "....", "...."}},
        ClipCase{"nothing visible", 4, 0, 4, 4, 0, 0, false, {}, {"....", "....", "....", "...."}},
        ClipCase{"huge extents",
                 -2147483647,
                 0,
                 2147483647,
                 1,
                 0,
                 0,
                 false,
                 {},
                 {"....", "....", "....", "...."}}),
    [](const ::testing::TestParamInfo<ClipCase>& i) {
        std::string n = i.param.what;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST_F(Bitmaps, CopyWithinOneBufferReadsTheOriginalPixels) {
    BmpFile f;
    f.width = 4;
    f.bitCount = 32;
    f.pixels = {1, 2, 3, 4};
    HDC mem = Select(LoadFile(BuildBmp(f)));
    EXPECT_TRUE(BitBlt(mem, 1, 0, 3, 1, mem, 0, 0, SRCCOPY));
    PixelDc dst(4, 1, 32);
    BitBlt(dst.hdc(), 0, 0, 4, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ((std::vector<uint32_t>{dst.at(0, 0), dst.at(1, 0), dst.at(2, 0), dst.at(3, 0)}),
              (std::vector<uint32_t>{1, 1, 2, 3}));
}

TEST_F(Bitmaps, BlitsOntoADcWithoutPixelsAreJournaledOnly) {
    HDC mem = Select(LoadTest1());
    host::Dc paint(host::Dc::Type::Window);
    HDC hdc = reinterpret_cast<HDC>(static_cast<host::Object*>(&paint));
    host::ClearJournal();
    EXPECT_TRUE(BitBlt(hdc, 0, 0, 32, 32, mem, 0, 0, SRCCOPY));
    EXPECT_TRUE(StretchBlt(hdc, 0, 0, 100, 80, mem, 0, 0, 32, 32, SRCCOPY));
    EXPECT_FALSE(BitBlt(hdc, 0, 0, 32, 32, nullptr, 0, 0, SRCCOPY)) << "no source";
    const std::string p = host::Name(hdc), m = host::Name(mem);
    EXPECT_EQ(host::Journal(),
              (std::vector<std::string>{
                  "BitBlt(" + p + ", 0, 0, 32, 32, " + m + ", 0, 0, 0xcc0020)",
                  "StretchBlt(" + p + ", 0, 0, 100, 80, " + m + ", 0, 0, 32, 32, 0xcc0020)",
                  "BitBlt(" + p + ", 0, 0, 32, 32, 0, 0, 0, 0xcc0020)"}));
}

// ---- StretchBlt ----

TEST_F(Bitmaps, StretchBltScalesNearestNeighbour) {
    BmpFile f;
    f.width = 4;
    f.height = 4;
    f.bitCount = 32;
    for (uint32_t i = 0; i < 16; ++i)
        f.pixels.push_back(8 * i); // blue, whole in 5-6-5
    HDC mem = Select(LoadFile(BuildBmp(f)));

    PixelDc up(8, 8, 32);
    EXPECT_TRUE(StretchBlt(up.hdc(), 0, 0, 8, 8, mem, 1, 1, 2, 2, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(up.at(x, y), 8u * ((1 + y / 4) * 4 + 1 + x / 4)) << x << "," << y;

    PixelDc down(2, 2, 32);
    EXPECT_TRUE(StretchBlt(down.hdc(), 0, 0, 2, 2, mem, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(down.at(0, 0), 8u * 5);
    EXPECT_EQ(down.at(1, 0), 8u * 7);
    EXPECT_EQ(down.at(0, 1), 8u * 13);
    EXPECT_EQ(down.at(1, 1), 8u * 15);

    PixelDc wide(3, 1, 16); // 4 columns onto 3 (pixel centres: 0, 2, 3), converted to 5-6-5
    EXPECT_TRUE(StretchBlt(wide.hdc(), 0, 0, 3, 1, mem, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ((std::vector<uint32_t>{wide.at(0, 0), wide.at(1, 0), wide.at(2, 0)}),
              (std::vector<uint32_t>{0, 2, 3}));
}

// ---- colour tables ----

TEST_F(Bitmaps, ColourTablesComeFromDibSectionsOfEightBitsAndBelow) {
    struct Case {
        const char* what;
        uint16_t bits;
        uint32_t clrUsed;
        UINT flags;
        UINT start, count, expected;
    } cases[] = {
        {"8-bit, full table", 8, 0, LR_CREATEDIBSECTION, 0, 256, 256},
        {"8-bit, 20 colours", 8, 20, LR_CREATEDIBSECTION, 0, 256, 20},
        {"4-bit", 4, 0, LR_CREATEDIBSECTION, 0, 256, 16},
        {"4-bit from entry 14", 4, 0, LR_CREATEDIBSECTION, 14, 10, 2},
        {"4-bit past the table", 4, 0, LR_CREATEDIBSECTION, 16, 10, 0},
        {"4-bit, 3 asked", 4, 0, LR_CREATEDIBSECTION, 0, 3, 3},
        {"24-bit", 24, 0, LR_CREATEDIBSECTION, 0, 256, 0},
        {"8-bit device-dependent", 8, 0, 0, 0, 256, 0},
    };
    for (const Case& c : cases) {
        BmpFile f;
        f.bitCount = c.bits;
        f.clrUsed = c.clrUsed;
        if (c.bits <= 8) {
            const uint32_t n = c.clrUsed ? c.clrUsed : 1u << c.bits;
            for (uint32_t i = 0; i < n; ++i)
                f.colors.push_back(0x010203u * i);
        }
        HDC mem = Select(LoadFile(BuildBmp(f), LR_LOADFROMFILE | c.flags));
        RGBQUAD table[256] = {};
        EXPECT_EQ(GetDIBColorTable(mem, c.start, c.count, table), c.expected) << c.what;
        if (c.expected > 0) {
            EXPECT_EQ(table[0].rgbRed, (BYTE)c.start) << c.what;
            EXPECT_EQ(table[0].rgbBlue, (BYTE)(3 * c.start)) << c.what;
        }
        DeleteDC(mem);
    }
    HDC empty = CreateCompatibleDC(nullptr);
    RGBQUAD table[2];
    EXPECT_EQ(GetDIBColorTable(empty, 0, 2, table), 0u) << "the stock bitmap";
}

// ---- CreateDIBitmap ----

namespace {

// A 3 x 2 24-bit DIB: rows padded to 12 bytes, the padding filled with a colour that must not
// show. Top row: 0x112233 0x445566 0x778899; bottom row: 0xAABBCC 0xDDEEFF 0x010203.
struct Dib3x2 {
    explicit Dib3x2(bool topDown, DWORD sizeImage = 24) {
        header = {};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = 3;
        header.biHeight = topDown ? -2 : 2;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        header.biSizeImage = sizeImage;
        const uint32_t top[3] = {0x112233, 0x445566, 0x778899};
        const uint32_t bottom[3] = {0xAABBCC, 0xDDEEFF, 0x010203};
        for (const uint32_t* row : topDown ? std::vector<const uint32_t*>{top, bottom}
                                           : std::vector<const uint32_t*>{bottom, top}) {
            for (int x = 0; x < 3; ++x)
                bits.insert(bits.end(),
                            {(uint8_t)row[x], (uint8_t)(row[x] >> 8), (uint8_t)(row[x] >> 16)});
            bits.insert(bits.end(), {0xFF, 0x00, 0xFF}); // padding
        }
        bits.resize(sizeImage ? sizeImage : 24); // exactly what the header allows
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
    BITMAPINFOHEADER header;
    std::vector<uint8_t> bits;
};

} // namespace

TEST_F(Bitmaps, CreateDIBitmapMakesABitmapInTheDcsFormat) {
    struct Case {
        int bpp;
        bool topDown;
        DWORD sizeImage;
    } cases[] = {{16, false, 24}, {16, true, 24}, {32, false, 0}, {32, true, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + (c.topDown ? "-bit top-down" : "-bit bottom-up"));
        PixelDc back(8, 8, c.bpp);
        Dib3x2 dib(c.topDown, c.sizeImage);
        HBITMAP bm = CreateDIBitmap(back.hdc(), &dib.header, CBM_INIT, dib.bits.data(), dib.info(),
                                    DIB_RGB_COLORS);
        ASSERT_NE(bm, nullptr);
        BITMAP b = Info(bm);
        EXPECT_EQ(b.bmWidth, 3);
        EXPECT_EQ(b.bmHeight, 2);
        EXPECT_EQ(b.bmBitsPixel, c.bpp);
        EXPECT_EQ(b.bmWidthBytes, c.bpp == 16 ? 6 : 12);
        EXPECT_EQ(b.bmBits, nullptr) << "device-dependent";

        HDC mem = Select(bm);
        PixelDc out(3, 2, c.bpp);
        BitBlt(out.hdc(), 0, 0, 3, 2, mem, 0, 0, SRCCOPY);
        const uint32_t want[6] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out.at(i % 3, i / 3), c.bpp == 16 ? To565(want[i]) : want[i])
                << "pixel " << i;
        RGBQUAD table[4];
        EXPECT_EQ(GetDIBColorTable(mem, 0, 4, table), 0u);
        DeleteDC(mem);
    }
    EXPECT_EQ(host::JournalWith("CreateDIBitmap")[0],
              "CreateDIBitmap(hdc#1, {3, 2, 24, 0, 24}, 0x4, bits, info, 0)");
    EXPECT_EQ(host::JournalFind("host: "), -1);
}

TEST_F(Bitmaps, CreateDIBitmapReadsNoFurtherThanBiSizeImage) {
    // Unpadded rows (as a 3-pixel-wide picture of 9-byte rows would be handed over): the
    // rows need 24 bytes, the buffer holds 18.
    PixelDc back(8, 8, 32);
    Dib3x2 dib(false, 18);
    HDC mem = Select(CreateDIBitmap(back.hdc(), &dib.header, CBM_INIT, dib.bits.data(), dib.info(),
                                    DIB_RGB_COLORS));
    EXPECT_EQ(host::JournalWith("host: "),
              std::vector<std::string>{
                  "host: CreateDIBitmap: the rows need 24 bytes, biSizeImage gives 18"});
    PixelDc out(3, 2, 32);
    BitBlt(out.hdc(), 0, 0, 3, 2, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(out.at(0, 1), 0xAABBCCu) << "the first stored row is whole";
    EXPECT_EQ(out.at(0, 0), 0x112233u);
    EXPECT_EQ(out.at(1, 0), 0x445566u);
    EXPECT_EQ(out.at(2, 0), 0u) << "past biSizeImage: not read";
}

TEST_F(Bitmaps, CreateDIBitmapWithoutPixelsUsesTheScreenAndAtEightBitsTheDcsColours) {
    host::SetDesktop(800, 600, 24);
    Dib3x2 dib(false);
    HBITMAP screen =
        CreateDIBitmap(nullptr, &dib.header, CBM_INIT, dib.bits.data(), dib.info(), DIB_RGB_COLORS);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Info(screen).bmBitsPixel, 24);
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP mono =
        CreateDIBitmap(fresh, &dib.header, CBM_INIT, dib.bits.data(), dib.info(), DIB_RGB_COLORS);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(Info(mono).bmBitsPixel, 1) << "a fresh memory DC holds the monochrome bitmap";

    PixelDc back(8, 8, 8);
    auto& pal = *back.pixels().palette;
    pal[10] = PALETTEENTRY{0x11, 0x22, 0x33, 0};
    pal[11] = PALETTEENTRY{0xFF, 0xFF, 0xFF, 0};
    HBITMAP indexed = CreateDIBitmap(back.hdc(), &dib.header, CBM_INIT, dib.bits.data(), dib.info(),
                                     DIB_RGB_COLORS);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(Info(indexed).bmBitsPixel, 8);
    HDC mem = Select(indexed);
    RGBQUAD table[256];
    EXPECT_EQ(GetDIBColorTable(mem, 0, 256, table), 0u) << "no colour table of its own";
    PixelDc out(3, 2, 8);
    out.pixels().palette = back.pixels().palette;
    BitBlt(out.hdc(), 0, 0, 3, 2, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(out.at(0, 0), 10u) << "exact colour";
    EXPECT_EQ(out.at(1, 1), 11u) << "0xDDEEFF: nearest is white";
    EXPECT_EQ(out.at(2, 1), 0u) << "0x010203: nearest is black";
}

TEST_F(Bitmaps, CreateDIBitmapRefusesWhatWindowsRefuses) {
    PixelDc back(8, 8, 16);
    Dib3x2 dib(false);
    BITMAPINFOHEADER zeroWide = dib.header, badBits = dib.header, huge = dib.header;
    zeroWide.biWidth = 0;
    badBits.biBitCount = 7;
    huge.biWidth = huge.biHeight = 1 << 20;
    const int before = host::LiveObjects();
    EXPECT_EQ(
        CreateDIBitmap(back.hdc(), &dib.header, CBM_INIT, nullptr, dib.info(), DIB_RGB_COLORS),
        nullptr);
    EXPECT_EQ(
        CreateDIBitmap(back.hdc(), &dib.header, CBM_INIT, dib.bits.data(), nullptr, DIB_RGB_COLORS),
        nullptr);
    EXPECT_EQ(
        CreateDIBitmap(back.hdc(), nullptr, CBM_INIT, dib.bits.data(), dib.info(), DIB_RGB_COLORS),
        nullptr);
    EXPECT_EQ(CreateDIBitmap(back.hdc(), &zeroWide, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateDIBitmap(back.hdc(), &huge, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateDIBitmap(back.hdc(), &badBits, CBM_INIT, dib.bits.data(),
                             reinterpret_cast<const BITMAPINFO*>(&badBits), DIB_RGB_COLORS),
              nullptr);
    EXPECT_EQ(CreateDIBitmap(reinterpret_cast<HDC>(0x99), &dib.header, CBM_INIT, dib.bits.data(),
                             dib.info(), DIB_RGB_COLORS),
              nullptr)
        << "dead DC";
    EXPECT_EQ(host::LiveObjects(), before);
    EXPECT_NE(CreateDIBitmap(back.hdc(), &dib.header, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr)
        << "uninitialised";
}

// ---- faults and calls outside the model ----

TEST_F(Bitmaps, InjectedFaultsFailOnceAndLeakNothing) {
    PixelDc back(4, 4, 16);
    Dib3x2 dib(false);
    HDC mem = Select(LoadTest1());
    struct Case {
        const char* call;
        std::function<bool()> succeeds;
    } cases[] = {
        {"LoadImageA", [&] { return LoadTest1() != nullptr; }},
        {"LoadBitmapA", [&] { return LoadBitmapA(host::Instance(), "TEST1") != nullptr; }},
        {"CreateCompatibleDC", [&] { return CreateCompatibleDC(nullptr) != nullptr; }},
        {"CreateDIBitmap",
         [&] {
             return CreateDIBitmap(back.hdc(), &dib.header, CBM_INIT, dib.bits.data(), dib.info(),
                                   DIB_RGB_COLORS) != nullptr;
         }},
        {"BitBlt", [&] { return BitBlt(back.hdc(), 0, 0, 4, 4, mem, 0, 0, SRCCOPY) != FALSE; }},
        {"StretchBlt",
         [&] { return StretchBlt(back.hdc(), 0, 0, 4, 4, mem, 0, 0, 8, 8, SRCCOPY) != FALSE; }},
    };
    for (const Case& c : cases) {
        host::FailCall(c.call, 0, 2);
        EXPECT_TRUE(c.succeeds()) << c.call << ": the first call is not the one";
        back.pixels().Fill(0x1234);
        const int before = host::LiveObjects();
        EXPECT_FALSE(c.succeeds()) << c.call;
        EXPECT_EQ(host::LiveObjects(), before) << c.call;
        EXPECT_EQ(back.at(0, 0), 0x1234u) << c.call << ": a failed blit draws nothing";
        EXPECT_TRUE(c.succeeds()) << c.call << ": once only";
    }
}

TEST_F(Bitmaps, CallsOutsideTheModelAbort) {
    HDC mem = Select(LoadTest1());
    PixelDc back(4, 4, 16);
    host::Dc paint(host::Dc::Type::Window);
    HDC paintDc = reinterpret_cast<HDC>(static_cast<host::Object*>(&paint));
    EXPECT_DEATH(BitBlt(back.hdc(), 0, 0, 4, 4, mem, 0, 0, 0x00EE0086 /* SRCPAINT */),
                 "raster operation");
    EXPECT_DEATH(StretchBlt(back.hdc(), 0, 0, -4, 4, mem, 0, 0, 4, 4, SRCCOPY), "mirroring");
    EXPECT_DEATH(BitBlt(back.hdc(), 0, 0, 4, 4, paintDc, 0, 0, SRCCOPY), "no pixels");
    EXPECT_DEATH(LoadImageA(host::Instance(), "TEST2", IMAGE_ICON, 0, 0, 0), "image type");
    EXPECT_DEATH(
        LoadImageA(host::Instance(), "TEST1", IMAGE_BITMAP, 0, 0, 0x20 /* LR_LOADTRANSPARENT */),
        "flags");
    EXPECT_DEATH(LoadImageA(host::Instance(), "TEST1", IMAGE_BITMAP, 64, 64, 0), "scaling");
    EXPECT_DEATH(LoadBitmapA(nullptr, MAKEINTRESOURCEA(32754)), "OEM");
    EXPECT_DEATH(GetObjectA(GetStockObject(BLACK_BRUSH), 16, &back), "not modelled");
}

TEST_F(Bitmaps, ABitmapSelectedIntoADcCannotBeDeleted) {
    HBITMAP bm = LoadTest1();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bm);
    EXPECT_FALSE(DeleteObject(bm));
    SelectObject(dc, previous);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(dc);
    EXPECT_EQ(host::LiveObjects(), 0) << testing::PrintToString(host::LiveObjectList());
}

TEST_F(Bitmaps, SelectingARegionSetsTheClip) {
    HDC dc = CreateCompatibleDC(nullptr);
    HRGN region = CreateRectRgn(1, 2, 3, 4);
    EXPECT_EQ((intptr_t)SelectObject(dc, region), SIMPLEREGION);
    DeleteObject(region);
    DeleteDC(dc);
}
