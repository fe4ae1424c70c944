// The committed pictures: the formats the loaders and the resource script expect, and a
// sprite whose transparent white is only the ground around it.
#include "platform/host/bmpfile.h"
#include "tests/support/bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using host::BmpImage;
using host::BmpStatus;
using testing_support::ByteVector;
using testing_support::PutLe32;

namespace {

// This file is tests/resources/art_test.cpp; the pictures are in resources/.
std::string ResourcePath(const char* name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("tests/resources/")) + "resources/" + name;
}

ByteVector ReadResource(const char* name) {
    std::ifstream in(ResourcePath(name), std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Le32(const ByteVector& b, size_t at) {
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
           (uint32_t)b[at + 3] << 24;
}
uint16_t Le16(const ByteVector& b, size_t at) { return (uint16_t)(b[at] | b[at + 1] << 8); }

// The value a colour takes on a 16-bit 565 display, where the colour key is compared.
uint32_t To565(COLORREF c) {
    return (GetRValue(c) >> 3) << 11 | (GetGValue(c) >> 2) << 5 | GetBValue(c) >> 3;
}

} // namespace

TEST(Art, SpriteIsA32By32SixteenColourBottomUpBitmap) {
    const ByteVector file = ReadResource("test1.bmp");
    ASSERT_FALSE(file.empty()) << ResourcePath("test1.bmp");
    BmpImage im;
    ASSERT_EQ(host::ParseBmp(file.data(), file.size(), &im), BmpStatus::Ok);
    EXPECT_EQ(im.width, 32);
    EXPECT_EQ(im.height, 32);
    EXPECT_EQ(im.bitsPerPixel, 4);
    EXPECT_EQ(im.compression, (DWORD)BI_RGB);
    EXPECT_FALSE(im.topDown);
    EXPECT_EQ(im.colors.size(), 16u);
    EXPECT_EQ(im.ColorAt(0, 0), RGB(255, 255, 255));
}

// Every pixel keyed out on a 16-bit display must be reachable from the border through keyed
// pixels: the white is the ground, never a hole in the face.
TEST(Art, SpriteKeysOutOnlyTheGroundAroundTheFace) {
    const ByteVector file = ReadResource("test1.bmp");
    BmpImage im;
    ASSERT_EQ(host::ParseBmp(file.data(), file.size(), &im), BmpStatus::Ok);
    const uint32_t key = To565(im.ColorAt(0, 0));
    auto keyed = [&](int x, int y) { return To565(im.ColorAt(x, y)) == key; };

    std::vector<char> ground(32 * 32, 0);
    std::vector<std::pair<int, int>> todo;
    for (int i = 0; i < 32; ++i)
        for (auto p : {std::make_pair(i, 0), std::make_pair(i, 31), std::make_pair(0, i),
                       std::make_pair(31, i)})
            todo.push_back(p);
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= 32 || y >= 32 || ground[y * 32 + x] || !keyed(x, y)) continue;
        ground[y * 32 + x] = 1;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    int face = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!ground[y * 32 + x]) ++face;
            EXPECT_FALSE(keyed(x, y) && !ground[y * 32 + x]) << "keyed pixel inside at " << x
                                                               << "," << y;
        }
    EXPECT_FALSE(keyed(16, 16));
    EXPECT_GT(face, 32 * 32 / 2) << "the face should fill most of the picture";
}

TEST(Art, IconHoldsOne32By32SixteenColourImageWithAMask) {
    const ByteVector ico = ReadResource("test2.ico");
    ASSERT_GE(ico.size(), 22u) << ResourcePath("test2.ico");
    EXPECT_EQ(Le16(ico, 0), 0);
    EXPECT_EQ(Le16(ico, 2), 1) << "type: icon";
    ASSERT_EQ(Le16(ico, 4), 1) << "image count";
    EXPECT_EQ(ico[6], 32);
    EXPECT_EQ(ico[7], 32);
    EXPECT_EQ(ico[8], 16) << "colour count";
    EXPECT_EQ(Le16(ico, 12), 4) << "bits per pixel";
    const uint32_t bytes = Le32(ico, 14), offset = Le32(ico, 18);
    ASSERT_EQ((size_t)offset + bytes, ico.size());
    const uint32_t dibColours = 40 + 16 * 4 + 32 * 16; // header, table, 4-bit rows
    ASSERT_EQ(bytes, dibColours + 32 * 4) << "colour rows and a 1-bit AND mask";
    EXPECT_EQ(Le32(ico, offset + 8), 64u) << "DIB height covers colour rows and mask";

    // The colour part, given its own height, reads as a packed DIB.
    ByteVector dib(ico.begin() + offset, ico.begin() + offset + dibColours);
    PutLe32(dib, 8, 32);
    BmpImage im;
    ASSERT_EQ(host::ParsePackedDib(dib.data(), dib.size(), &im), BmpStatus::Ok);
    EXPECT_EQ(im.bitsPerPixel, 4);

    // Mask rows bottom-up, leftmost pixel in the top bit; masked pixels are stored black.
    const size_t mask = offset + dibColours;
    auto masked = [&](int x, int y) {
        return (ico[mask + (size_t)(31 - y) * 4 + (size_t)x / 8] >> (7 - x % 8)) & 1;
    };
    int shown = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (masked(x, y))
                EXPECT_EQ(im.ColorAt(x, y), RGB(0, 0, 0)) << "masked pixel " << x << "," << y;
            else
                ++shown;
        }
    EXPECT_TRUE(masked(0, 0) && masked(31, 0) && masked(0, 31) && masked(31, 31));
    EXPECT_FALSE(masked(16, 16));
    EXPECT_GT(shown, 32 * 32 / 2);
}
