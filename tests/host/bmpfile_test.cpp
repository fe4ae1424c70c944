// The stand-in's BMP reader: every depth and layout the loaders meet, and broken files.
#include "platform/host/bmpfile.h"
#include "tests/support/bmp_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

using host::BmpImage;
using host::BmpStatus;
using host::ParseBmp;
using testing_support::BmpFile;
using testing_support::BuildBmp;
using testing_support::ByteVector;
using testing_support::PutLe16;
using testing_support::PutLe32;

namespace {

// Field offsets in the file.
constexpr size_t kOffBits = 10, kInfoSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26,
                 kBitCount = 28, kCompression = 30, kClrUsed = 46, kMasks = 54;

// Hands over the whole vector. The truncation tests call ParseBmp themselves, because they need to
// pass a length shorter than the data.
BmpStatus Parse(const ByteVector& file, BmpImage* im) {
    return ParseBmp(file.data(), file.size(), im);
}

// Pads to six digits, so a COLORREF prints as 0xBBGGRR in a failure message. Even a full 32-bit
// value takes only 11 bytes with the prefix and terminator, so the buffer is big enough.
std::string Hex(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%06X", v);
    return buf;
}

} // namespace

namespace host {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// BmpStatus. Failed comparisons then print a status name.
void PrintTo(BmpStatus s, std::ostream* os) { *os << BmpStatusName(s); }
} // namespace host

// One picture for the decoding test. file.pixels holds the values as stored (table indices or raw
// pixel words), while colors holds what those values must decode to, in the same top-down order.
struct DepthCase {
    const char* what;
    BmpFile file;
    // Bytes per row after rounding up to a multiple of 4: three 24-bit pixels take 9 bytes and
    // give 12, nine 1-bit pixels take 2 bytes and give 4.
    int32_t stride;
    std::vector<COLORREF> colors; // expected, top-down
};

// Labels a failing parameter with its description instead of a dump of its bytes.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.what; }

DepthCase Depth(const char* what, int32_t width, uint16_t bits, uint32_t compression,
                std::vector<uint32_t> masks, std::vector<uint32_t> table,
                std::vector<uint32_t> pixels, int32_t stride, std::vector<COLORREF> colors) {
    BmpFile f;
    f.width = width;
    // The height comes from the pixel count, so 18 values at width 9 make 2 rows. The count must
    // be a multiple of a nonzero width, since the division drops a remainder.
    f.height = (int32_t)(pixels.size() / (size_t)width);
    f.bitCount = bits;
    f.compression = compression;
    f.masks = masks;
    f.colors = table;
    f.pixels = pixels;
    // Aggregate initialisation: the values must stay in the order of DepthCase's fields.
    return {what, f, stride, colors};
}

// Entry i: red i, green 255 - i, blue 0x40.
std::vector<uint32_t> Ramp() {
    std::vector<uint32_t> t;
    // Red and green run in opposite directions, so a wrong index or swapped channels show up.
    // Entry 7 is 0x07F840, expected as the COLORREF 0x40F807.
    for (uint32_t i = 0; i < 256; ++i) t.push_back(i << 16 | (255 - i) << 8 | 0x40);
    return t;
}

class BmpDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BmpDepth, DecodesEveryPixelAndKeepsTheStoredFormat) {
    const DepthCase& c = GetParam();
    BmpImage im;
    // ASSERT stops the test here on failure; the checks below would otherwise index into empty
    // vectors.
    ASSERT_EQ(Parse(BuildBmp(c.file), &im), BmpStatus::Ok);
    EXPECT_EQ(im.width, c.file.width);
    EXPECT_EQ(im.height, c.file.height);
    EXPECT_EQ(im.bitsPerPixel, c.file.bitCount);
    EXPECT_EQ(im.compression, c.file.compression);
    EXPECT_FALSE(im.topDown);
    EXPECT_EQ(im.stride, c.stride);
    // The raw bits keep the row padding, so their size is stride times height rather than the
    // packed pixel size.
    EXPECT_EQ(im.bits.size(), (size_t)c.stride * (size_t)c.file.height);
    ASSERT_EQ(im.colors.size(), c.file.colors.size());
    for (size_t i = 0; i < im.colors.size(); ++i) {
        const RGBQUAD& q = im.colors[i];
        // Rebuilds 0xRRGGBB, the form in which the builder's table is written, and leaves out the
        // reserved byte. For depths without a table the loop runs zero times.
        EXPECT_EQ((uint32_t)(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue), c.file.colors[i])
            << "table entry " << i;
    }
    ASSERT_EQ(im.pixels.size(), c.colors.size());
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            // Row 0 is the top row here, even though these files store their bottom row first.
            const size_t i = (size_t)y * (size_t)im.width + (size_t)x;
            // Narrow channels are shifted up with zeros below, not stretched to 255: five set bits
            // give 0xF8 and six give 0xFC, so 0xFFFF in 565 becomes 0xF8FCF8.
            EXPECT_EQ(Hex(im.ColorAt(x, y)), Hex(c.colors[i])) << "pixel " << x << "," << y;
            // The stored value survives even where the colour ignores part of it: 0x8000 in 555
            // decodes to black and 0xFF123456 loses its top byte, yet both must come back whole.
            EXPECT_EQ(im.ValueAt(x, y), c.file.pixels[i]) << "stored value " << x << "," << y;
        }
}

// Two rows each, widths that leave padding, values that tell the channels apart. COLORREF
// is 0x00BBGGRR.
INSTANTIATE_TEST_SUITE_P(
    Formats, BmpDepth,
    ::testing::Values(
        Depth("1 bit", 9, 1, BI_RGB, {}, {0x000000, 0xFF8000},
              {1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0}, 4,
              {0x0080FF, 0, 0, 0x0080FF, 0x0080FF, 0, 0x0080FF, 0, 0x0080FF, 0, 0x0080FF,
               0x0080FF, 0x0080FF, 0x0080FF, 0x0080FF, 0x0080FF, 0x0080FF, 0}),
        Depth("4 bits", 3, 4, BI_RGB, {},
              {0x000000, 0x800000, 0x008000, 0x000080, 0xFFFFFF, 0x102030, 0, 0, 0, 0, 0, 0,
               0, 0, 0, 0xFFFF00},
              {1, 2, 3, 4, 5, 15}, 4, {0x000080, 0x008000, 0x800000, 0xFFFFFF, 0x302010, 0x00FFFF}),
        Depth("8 bits", 3, 8, BI_RGB, {}, Ramp(), {0, 255, 7, 8, 9, 10}, 4,
              {0x40FF00, 0x4000FF, 0x40F807, 0x40F708, 0x40F609, 0x40F50A}),
        Depth("16 bits 555", 3, 16, BI_RGB, {}, {}, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0421, 0x8000},
              8, {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8, 0x080808, 0}),
        Depth("16 bits 565", 3, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {},
              {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0841, 0}, 8,
              {0x0000F8, 0x00FC00, 0xF80000, 0xF8FCF8, 0x080808, 0}),
        Depth("24 bits", 3, 24, BI_RGB, {}, {}, {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF},
              12, {0x563412, 0x0000FF, 0x00FF00, 0xFF0000, 0, 0xFFFFFF}),
        Depth("32 bits", 3, 32, BI_RGB, {}, {}, {0xFF123456, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF},
              12, {0x563412, 0x0000FF, 0x00FF00, 0xFF0000, 0, 0xFFFFFF}),
        Depth("32 bits with masks", 3, 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, {},
              {0x563412, 0xFF, 0xFF00, 0xFF0000, 0, 0xFFFFFF}, 12,
              {0x563412, 0x0000FF, 0x00FF00, 0xFF0000, 0, 0xFFFFFF})));

// The same six pixels are written twice with only the sign of the height changed, so differences
// can come only from the row order.
TEST(BmpLayout, TopDownAndBottomUpFilesGiveTheSamePicture) {
    BmpFile f;
    f.width = 2;
    f.height = 3;
    f.bitCount = 24;
    f.pixels = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006};
    BmpImage up, down;
    ASSERT_EQ(Parse(BuildBmp(f), &up), BmpStatus::Ok);
    f.height = -3;
    ASSERT_EQ(Parse(BuildBmp(f), &down), BmpStatus::Ok);
    EXPECT_FALSE(up.topDown);
    EXPECT_TRUE(down.topDown);
    // The minus sign in the header only marks the row order; the image reports a positive height.
    EXPECT_EQ(down.height, 3);
    EXPECT_EQ(up.pixels, down.pixels);
    EXPECT_EQ(up.ColorAt(0, 0), RGB(0, 0, 1));
    // Column 1 of row 2 is index 2 * 2 + 1 = 5, the last pixel.
    EXPECT_EQ(up.ColorAt(1, 2), RGB(0, 0, 6));
    // The bits stay in file order: a bottom-up file stores its bottom row first.
    EXPECT_EQ(up.bits[0], 5);
    // Blue is the first byte of a 24-bit pixel, so the top-left value 0x000001 puts 1 at the start
    // of the bits.
    EXPECT_EQ(down.bits[0], 1);
}

// With three entries, index 2 is the last valid one, 3 is the first past the end and 200 is far
// past it. Bad indices do not fail the parse: they read as black, while ValueAt still returns the
// stored index.
TEST(BmpColorTable, ClrUsedSetsTheTableSizeAndIndicesPastItAreBlack) {
    BmpFile f;
    f.width = 4;
    f.bitCount = 8;
    f.colors = {0xFF0000, 0x00FF00, 0x0000FF};
    f.clrUsed = 3;
    f.pixels = {0, 2, 3, 200};
    BmpImage im;
    ASSERT_EQ(Parse(BuildBmp(f), &im), BmpStatus::Ok);
    EXPECT_EQ(im.colors.size(), 3u);
    EXPECT_EQ(im.ColorAt(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(im.ColorAt(1, 0), RGB(0, 0, 255));
    EXPECT_EQ(im.ColorAt(2, 0), RGB(0, 0, 0));
    EXPECT_EQ(im.ColorAt(3, 0), RGB(0, 0, 0));
    EXPECT_EQ(im.ValueAt(3, 0), 200u);
}

// The two table entries sit between the header and the rows. The pixel decodes correctly only if
// the reader steps over them, and the table itself is not kept.
TEST(BmpColorTable, DeeperPicturesSkipAnOptionalTable) {
    BmpFile f;
    f.bitCount = 24;
    f.colors = {0x112233, 0x445566};
    f.clrUsed = 2;
    f.pixels = {0xABCDEF};
    BmpImage im;
    ASSERT_EQ(Parse(BuildBmp(f), &im), BmpStatus::Ok);
    EXPECT_TRUE(im.colors.empty());
    EXPECT_EQ(im.ColorAt(0, 0), RGB(0xAB, 0xCD, 0xEF));
}

// The masks start at file offset 54 in every case. After a 40-byte header that is just behind it;
// with these sizes it is inside it, so the rows start after the header with no separate masks.
TEST(BmpHeader, LongerHeadersHoldTheMasks) {
    for (uint32_t size : {52u, 56u, 108u, 124u}) {
        BmpFile f;
        f.infoSize = size;
        f.bitCount = 16;
        f.compression = BI_BITFIELDS;
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.pixels = {0x07E0};
        BmpImage im;
        ASSERT_EQ(Parse(BuildBmp(f), &im), BmpStatus::Ok) << "header size " << size;
        EXPECT_EQ(im.greenMask, 0x07E0u) << "header size " << size;
        // All six green bits are set: 63 shifted up by 2 is 252.
        EXPECT_EQ(im.ColorAt(0, 0), RGB(0, 252, 0)) << "header size " << size;
    }
}

TEST(BmpHeader, FileSizeAndImageSizeFieldsAreNotTrusted) {
    BmpFile f;
    f.pixels = {0x010203};
    ByteVector file = BuildBmp(f);
    // Both size fields get wrong values, one too small and one far too large, and the picture must
    // still be read from its dimensions and the real length.
    PutLe32(file, 2, 0);            // bfSize
    PutLe32(file, 34, 0x7FFFFFFF); // biSizeImage
    BmpImage im;
    ASSERT_EQ(Parse(file, &im), BmpStatus::Ok);
    EXPECT_EQ(im.ColorAt(0, 0), RGB(1, 2, 3));
}

// Three 4-bit pixels fill 2 bytes of a 4-byte row, so the longest prefix lacks only a padding byte
// and is still refused. The status is not pinned down, because it depends on where the cut falls:
// under 14 bytes it is NotBmp.
TEST(BmpTruncation, EveryProperPrefixOfAFileIsRefused) {
    BmpFile f;
    f.width = 3;
    f.height = 2;
    f.bitCount = 4;
    f.colors = std::vector<uint32_t>(16, 0x808080);
    f.pixels = {1, 2, 3, 4, 5, 6};
    const ByteVector file = BuildBmp(f);
    for (size_t n = 0; n < file.size(); ++n) {
        BmpImage im;
        EXPECT_NE(ParseBmp(file.data(), n, &im), BmpStatus::Ok) << n << " of " << file.size();
        // A refused parse must leave no partial table or rows behind.
        EXPECT_TRUE(im.pixels.empty() && im.bits.empty() && im.colors.empty()) << n;
    }
    // Shows that the uncut file is good, so the refusals above are due to the cut alone.
    BmpImage im;
    EXPECT_EQ(Parse(file, &im), BmpStatus::Ok);
}

// A bitmap resource is the file without its file header; the rows follow the colour table.
TEST(BmpPackedDib, ReadsLikeTheFileWithoutItsFileHeader) {
    // A packed DIB has no offset to its rows, so the reader must work it out. Here a table of 3
    // entries, not the full 16, comes before them; in the second picture it is the three masks.
    BmpFile indexed;
    indexed.width = 3;
    indexed.height = 2;
    indexed.bitCount = 4;
    indexed.colors = {0x000000, 0xFF0000, 0x00FF00};
    indexed.clrUsed = 3;
    indexed.pixels = {0, 1, 2, 2, 1, 0};
    BmpFile masked;
    masked.width = 2;
    masked.bitCount = 16;
    masked.compression = BI_BITFIELDS;
    masked.masks = {0xF800, 0x07E0, 0x001F};
    masked.pixels = {0xF800, 0x001F};
    for (const BmpFile& f : {indexed, masked}) {
        const ByteVector file = BuildBmp(f);
        // Drops the 14-byte file header, leaving the info header first.
        const ByteVector dib(file.begin() + 14, file.end());
        BmpImage fromFile, fromDib;
        ASSERT_EQ(Parse(file, &fromFile), BmpStatus::Ok);
        ASSERT_EQ(host::ParsePackedDib(dib.data(), dib.size(), &fromDib), BmpStatus::Ok)
            << f.bitCount << " bits";
        EXPECT_EQ(fromDib.pixels, fromFile.pixels) << f.bitCount << " bits";
        EXPECT_EQ(fromDib.bits, fromFile.bits) << f.bitCount << " bits";
        // Only the sizes are compared, as RGBQUAD has no equality operator; the matching pixels
        // below the table are checked as stored bits.
        EXPECT_EQ(fromDib.colors.size(), fromFile.colors.size()) << f.bitCount << " bits";
        for (size_t n = 0; n < dib.size(); ++n) {
            BmpImage im;
            // The status is exact here, even for zero bytes: there is no BM signature to miss, so
            // a short block is always Truncated, whereas an empty file is NotBmp.
            EXPECT_EQ(host::ParsePackedDib(dib.data(), n, &im), BmpStatus::Truncated)
                << n << " of " << dib.size() << " bytes, " << f.bitCount << " bits";
        }
    }
}

// A damaged file and the one status it must be refused with.
struct BrokenBmp {
    const char* what;
    ByteVector file;
    BmpStatus status;
};

void PrintTo(const BrokenBmp& c, std::ostream* os) { *os << c.what; }

namespace {

// An all-zero picture used as the base for damage. A negative height asks for top-down rows, so
// the pixel count uses its absolute value.
ByteVector Good24(int32_t width = 2, int32_t height = 2) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.pixels = std::vector<uint32_t>((size_t)width * (size_t)(height < 0 ? -height : height), 0);
    return BuildBmp(f);
}

// The table takes bytes 54 to 69, so a row offset of 60 falls inside it.
ByteVector Good8() { // 1x1, table of 4 entries
    BmpFile f;
    f.bitCount = 8;
    f.colors = {1, 2, 3, 4};
    f.clrUsed = 4;
    f.pixels = {0};
    return BuildBmp(f);
}

// The three masks take bytes 54 to 65; cutting the file at 60 splits the second one.
ByteVector Good565() {
    BmpFile f;
    f.bitCount = 16;
    f.compression = BI_BITFIELDS;
    f.masks = {0xF800, 0x07E0, 0x001F};
    f.pixels = {0};
    return BuildBmp(f);
}

// The wide parameter accepts negative values as well as 0xFFFFFFFF, and the cast keeps the low 32
// bits: -2 is written as 0xFFFFFFFE. The file is taken by value and returned, so calls can be
// nested to change several fields.
ByteVector Set32(ByteVector file, size_t offset, int64_t v) {
    PutLe32(file, offset, (uint32_t)v);
    return file;
}

// Planes and bit count are adjacent 2-byte fields; a 32-bit write to the first would overwrite the
// second.
ByteVector Set16(ByteVector file, size_t offset, uint16_t v) {
    PutLe16(file, offset, v);
    return file;
}

// Meant for sizes below the file's own, since resize would add zero bytes for a larger one.
ByteVector Cut(ByteVector file, size_t size) {
    file.resize(size);
    return file;
}

} // namespace

class BmpBroken : public ::testing::TestWithParam<BrokenBmp> {};

TEST_P(BmpBroken, IsRefusedForItsReason) {
    const BrokenBmp& c = GetParam();
    BmpImage im;
    EXPECT_EQ(Parse(c.file, &im), c.status) << c.what;
    EXPECT_TRUE(im.pixels.empty() && im.bits.empty() && im.colors.empty()) << c.what;
    // The dimensions too must stay zero after a refusal, not just the vectors empty.
    EXPECT_EQ(im.width, 0) << c.what;
}

// Some cases also fix which check wins. The largest width is TooLarge although the file is far too
// short as well, while 4096 by 4096 is within the limits and so ends as Truncated. A height of
// 1025 at the maximum width passes both side limits but not the one on total pixels. Likewise 17
// colours are a BadHeader at 4 bits, but 200 are allowed at 8 bits and fail only because the table
// runs past the end.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpBroken,
    ::testing::Values(
        BrokenBmp{"empty", {}, BmpStatus::NotBmp},
        BrokenBmp{"shorter than a file header", Cut(Good24(), 13), BmpStatus::NotBmp},
        BrokenBmp{"no BM", Set16(Good24(), 0, 0x4142), BmpStatus::NotBmp},
        BrokenBmp{"info size cut", Cut(Good24(), 16), BmpStatus::Truncated},
        BrokenBmp{"info header cut", Cut(Good24(), 40), BmpStatus::Truncated},
        BrokenBmp{"core header", Set32(Good24(), kInfoSize, 12), BmpStatus::Unsupported},
        BrokenBmp{"OS/2 header", Set32(Good24(), kInfoSize, 64), BmpStatus::Unsupported},
        BrokenBmp{"zero info size", Set32(Good24(), kInfoSize, 0), BmpStatus::Unsupported},
        BrokenBmp{"info size past the file", Set32(Good24(), kInfoSize, 124), BmpStatus::Truncated},
        BrokenBmp{"zero width", Set32(Good24(), kWidth, 0), BmpStatus::BadHeader},
        BrokenBmp{"negative width", Set32(Good24(), kWidth, -2), BmpStatus::BadHeader},
        BrokenBmp{"zero height", Set32(Good24(), kHeight, 0), BmpStatus::BadHeader},
        BrokenBmp{"most negative height", Set32(Good24(), kHeight, INT_MIN), BmpStatus::BadHeader},
        BrokenBmp{"two planes", Set16(Good24(), kPlanes, 2), BmpStatus::BadHeader},
        BrokenBmp{"2 bits", Set16(Good24(), kBitCount, 2), BmpStatus::Unsupported},
        BrokenBmp{"0 bits", Set16(Good24(), kBitCount, 0), BmpStatus::Unsupported},
        BrokenBmp{"64 bits", Set16(Good24(), kBitCount, 64), BmpStatus::Unsupported},
        BrokenBmp{"RLE8", Set32(Good8(), kCompression, BI_RLE8), BmpStatus::Unsupported},
        BrokenBmp{"RLE4", Set32(Set16(Good8(), kBitCount, 4), kCompression, BI_RLE4),
                  BmpStatus::Unsupported},
        BrokenBmp{"JPEG", Set32(Good24(), kCompression, 4), BmpStatus::Unsupported},
        BrokenBmp{"PNG", Set32(Good24(), kCompression, 5), BmpStatus::Unsupported},
        BrokenBmp{"masks on 24 bits", Set32(Good24(), kCompression, BI_BITFIELDS),
                  BmpStatus::Unsupported},
        BrokenBmp{"masks on 8 bits", Set32(Good8(), kCompression, BI_BITFIELDS),
                  BmpStatus::Unsupported},
        BrokenBmp{"width over the limit", Set32(Good24(), kWidth, host::kBmpMaxSide + 1),
                  BmpStatus::TooLarge},
        BrokenBmp{"largest width", Set32(Good24(), kWidth, INT_MAX), BmpStatus::TooLarge},
        BrokenBmp{"top-down height over the limit",
                  Set32(Good24(), kHeight, -(host::kBmpMaxSide + 1)), BmpStatus::TooLarge},
        BrokenBmp{"too many pixels",
                  Set32(Set32(Good24(), kWidth, host::kBmpMaxSide), kHeight, 1025),
                  BmpStatus::TooLarge},
        BrokenBmp{"huge picture in a small file",
                  Set32(Set32(Good24(), kWidth, 4096), kHeight, 4096), BmpStatus::Truncated},
        BrokenBmp{"masks cut", Cut(Good565(), 60), BmpStatus::Truncated},
        BrokenBmp{"zero mask", Set32(Good565(), kMasks + 4, 0), BmpStatus::BadHeader},
        BrokenBmp{"mask with a gap", Set32(Good565(), kMasks, 0xF00F), BmpStatus::BadHeader},
        BrokenBmp{"more colours than 4 bits hold", Set32(Set16(Good8(), kBitCount, 4), kClrUsed, 17),
                  BmpStatus::BadHeader},
        BrokenBmp{"absurd colour count", Set32(Good8(), kClrUsed, 0xFFFFFFFF),
                  BmpStatus::BadHeader},
        BrokenBmp{"colour table past the file", Set32(Good8(), kClrUsed, 200),
                  BmpStatus::Truncated},
        BrokenBmp{"rows at offset 0", Set32(Good24(), kOffBits, 0), BmpStatus::BadOffset},
        BrokenBmp{"rows inside the info header", Set32(Good24(), kOffBits, 30),
                  BmpStatus::BadOffset},
        BrokenBmp{"rows inside the masks", Set32(Good565(), kOffBits, 60), BmpStatus::BadOffset},
        BrokenBmp{"rows inside the colour table", Set32(Good8(), kOffBits, 60),
                  BmpStatus::BadOffset},
        BrokenBmp{"rows past the file", Set32(Good24(), kOffBits, 1000), BmpStatus::Truncated},
        BrokenBmp{"largest offset", Set32(Good24(), kOffBits, 0xFFFFFFFF), BmpStatus::Truncated},
        BrokenBmp{"last row one byte short", Cut(Good24(), Good24().size() - 1),
                  BmpStatus::Truncated}));
