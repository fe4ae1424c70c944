// The SBM decoder: run coding, channel order, row padding, and refusal of broken files.
#include "images/sbm.h"
#include "tests/support/sbm_builder.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using testing_support::BuildSbm;
using testing_support::BuildSbmPicture;
using testing_support::ByteVector;
using testing_support::Cp932;
using testing_support::PutLe32;
using testing_support::SbmFile;

namespace {

// Header field offsets.
constexpr size_t kWidth = 4, kHeight = 8, kBlueLength = 12, kGreenLength = 16, kRedLength = 20;

SbmResult Decode(const ByteVector& file, SbmImage* image) {
    return DecodeSbm(file.data(), file.size(), image);
}

// Pixel (x, y) of the decoded rows, y counted from the bottom row as stored; "B,G,R".
std::string PixelAt(const SbmImage& im, int x, int y) {
    const uint8_t* p = im.pixels.get() + (size_t)y * im.stride + (size_t)x * 3;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

SbmFile Solid(int32_t w, int32_t h, uint8_t run) {
    SbmFile f;
    f.width = w;
    f.height = h;
    f.blue = f.green = f.red = {run};
    return f;
}

} // namespace

struct RunCase {
    uint8_t byte;
    int count;
    uint8_t value;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << "byte " << (int)c.byte;
}

class SbmRunByte : public ::testing::TestWithParam<RunCase> {};

// The run under test, then runs of 16 that fill the rest of a 10-pixel row, so the length
// of the run shows where the 16s begin.
TEST_P(SbmRunByte, CoversCountPixelsWithItsValue) {
    const RunCase c = GetParam();
    SbmFile f;
    f.width = 10;
    f.height = 1;
    f.blue = {c.byte, 0x17, 0x17};
    f.green = f.red = {0x07, 0x01};
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbm(f), &im), SbmOk);
    for (int x = 0; x < 10; ++x) {
        int expected = x < c.count ? c.value : 16;
        EXPECT_EQ(im.pixels[(size_t)x * 3], expected) << "pixel " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, SbmRunByte,
                         ::testing::Values(RunCase{0x00, 1, 0}, RunCase{0x07, 8, 0},
                                           RunCase{0xFB, 4, 248}, RunCase{0x0A, 3, 8}));

TEST(SbmDecode, FourByOneOfThreeSingleRunsIsFourLightGreyPixels) {
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbm(Solid(4, 1, 0xFB)), &im), SbmOk);
    EXPECT_EQ(im.width, 4);
    EXPECT_EQ(im.height, 1);
    EXPECT_EQ(im.stride, 12u);
    EXPECT_EQ(im.pixelBytes, 12u);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(PixelAt(im, x, 0), "248,248,248") << "pixel " << x;
}

TEST(SbmDecode, RunsCrossRowEndsBottomRowFirst) {
    // Six black pixels fill the bottom row and two of the top; two blue ones finish it.
    SbmFile f;
    f.width = 4;
    f.height = 2;
    f.blue = {0x05, 0xF9};
    f.green = f.red = {0x07};
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbm(f), &im), SbmOk);
    const char* expected[2][4] = {{"0,0,0", "0,0,0", "0,0,0", "0,0,0"},
                                  {"0,0,0", "0,0,0", "248,0,0", "248,0,0"}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(im, x, y), expected[y][x]) << "pixel " << x << "," << y;
}

TEST(SbmDecode, EachStreamFillsItsOwnChannel) {
    SbmFile f;
    f.width = 1;
    f.height = 1;
    f.blue = {0x10};
    f.green = {0x20};
    f.red = {0x30};
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbm(f), &im), SbmOk);
    EXPECT_EQ(PixelAt(im, 0, 0), "16,32,48");
}

struct SizeCase {
    int32_t width;
    int32_t height;
    size_t stride;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class SbmRowPadding : public ::testing::TestWithParam<SizeCase> {};

// Every pixel distinct (within 5 bits), encoded and decoded back: the rows land on their
// padded starts and the padding stays zero.
TEST_P(SbmRowPadding, RowsStartOnMultiplesOfFourWithZeroPadding) {
    const SizeCase c = GetParam();
    ByteVector bgr;
    for (int i = 0; i < c.width * c.height; ++i) {
        bgr.push_back((uint8_t)(i * 8));
        bgr.push_back((uint8_t)(248 - i * 8));
        bgr.push_back((uint8_t)((i * 24) & 0xF8));
    }
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbmPicture(c.width, c.height, bgr), &im), SbmOk);
    ASSERT_EQ(im.stride, c.stride);
    ASSERT_EQ(im.pixelBytes, c.stride * (size_t)c.height);
    for (int y = 0; y < c.height; ++y) {
        const uint8_t* row = im.pixels.get() + (size_t)y * im.stride;
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(row[x * 3 + ch], bgr[(size_t)(y * c.width + x) * 3 + ch])
                    << "pixel " << x << "," << y << " channel " << ch;
        for (size_t pad = (size_t)c.width * 3; pad < im.stride; ++pad)
            EXPECT_EQ(row[pad], 0) << "padding byte " << pad << " of row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, SbmRowPadding,
                         ::testing::Values(SizeCase{1, 3, 4}, SizeCase{2, 2, 8}, SizeCase{3, 2, 12},
                                           SizeCase{4, 2, 12}, SizeCase{5, 3, 16},
                                           SizeCase{7, 2, 24}));

TEST(SbmDecode, ShortStreamsLeaveTheRestBlack) {
    SbmFile f = Solid(3, 2, 0xF9); // two pixels of 248 in each channel, four unreached
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbm(f), &im), SbmOk);
    EXPECT_EQ(PixelAt(im, 0, 0), "248,248,248");
    EXPECT_EQ(PixelAt(im, 1, 0), "248,248,248");
    EXPECT_EQ(PixelAt(im, 2, 0), "0,0,0");
    EXPECT_EQ(PixelAt(im, 0, 1), "0,0,0");
    EXPECT_EQ(PixelAt(im, 2, 1), "0,0,0");
}

TEST(SbmDecode, RunsPastTheLastPixelAreDropped) {
    // 24 pixels of runs for a 2x1 picture; the padding after the last pixel stays zero.
    SbmFile f;
    f.width = 2;
    f.height = 1;
    f.blue = f.green = f.red = {0xFF, 0xFF, 0xFF};
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbm(f), &im), SbmOk);
    ASSERT_EQ(im.pixelBytes, 8u);
    EXPECT_EQ(PixelAt(im, 1, 0), "248,248,248");
    EXPECT_EQ(im.pixels[6], 0);
    EXPECT_EQ(im.pixels[7], 0);
}

TEST(SbmDecode, BytesAfterTheRedStreamAreIgnored) {
    ByteVector file = BuildSbm(Solid(1, 1, 0x80));
    file.push_back(0xFF);
    file.push_back(0xFF);
    SbmImage im;
    ASSERT_EQ(Decode(file, &im), SbmOk);
    EXPECT_EQ(PixelAt(im, 0, 0), "128,128,128");
}

TEST(SbmDecode, TheLargestSideIsAccepted) {
    SbmImage im;
    ASSERT_EQ(Decode(BuildSbm(Solid(SbmMaxSide, 1, 0x07)), &im), SbmOk);
    EXPECT_EQ(im.stride, (size_t)SbmMaxSide * 3);
    ASSERT_EQ(Decode(BuildSbm(Solid(1, SbmMaxSide, 0x07)), &im), SbmOk);
    EXPECT_EQ(im.pixelBytes, (size_t)SbmMaxSide * 4);
}

TEST(SbmHeader, ReportsStreamBytesStrideAndPixelBytes) {
    ByteVector file = BuildSbm(Solid(5, 3, 0));
    PutLe32(file, kBlueLength, 7);
    PutLe32(file, kGreenLength, 11);
    PutLe32(file, kRedLength, 13);
    SbmHeader h;
    ASSERT_EQ(ReadSbmHeader(file.data(), SbmHeaderSize, &h), SbmOk);
    EXPECT_EQ(h.width, 5);
    EXPECT_EQ(h.height, 3);
    EXPECT_EQ(h.blueLength, 7);
    EXPECT_EQ(h.greenLength, 11);
    EXPECT_EQ(h.redLength, 13);
    EXPECT_EQ(h.streamBytes, 31u);
    EXPECT_EQ(h.stride, 16u);
    EXPECT_EQ(h.pixelBytes, 48u);
}

TEST(SbmHeader, PixelBytesLimitIsExact) {
    // 2^14 wide: 49152-byte rows; 1365 of them fit in 64 MiB, 1366 do not.
    ByteVector file = BuildSbm(Solid(SbmMaxSide, 1365, 0));
    SbmHeader h;
    EXPECT_EQ(ReadSbmHeader(file.data(), file.size(), &h), SbmOk);
    PutLe32(file, kHeight, 1366);
    EXPECT_EQ(ReadSbmHeader(file.data(), file.size(), &h), SbmMalformed);
}

TEST(SbmHeader, StreamLimitIsExact) {
    ByteVector file = BuildSbm(Solid(1, 1, 0));
    PutLe32(file, kBlueLength, (uint32_t)(SbmMaxStreamBytes - 2));
    PutLe32(file, kGreenLength, 1);
    PutLe32(file, kRedLength, 1);
    SbmHeader h;
    EXPECT_EQ(ReadSbmHeader(file.data(), SbmHeaderSize, &h), SbmOk);
    EXPECT_EQ(h.streamBytes, SbmMaxStreamBytes);
    PutLe32(file, kRedLength, 2);
    EXPECT_EQ(ReadSbmHeader(file.data(), SbmHeaderSize, &h), SbmMalformed);
}

TEST(SbmFormat, AnyOtherMagicIsNotSbm) {
    const uint8_t magics[][4] = {{'B', 'M', 0x36, 0x00}, {'S', 'B', 'M', ' '},
                                 {'s', 'b', 'm', 0x00},  {0x00, 'M', 'B', 'S'},
                                 {'S', 'B', 'M', 0x01},  {0x00, 0x00, 0x00, 0x00}};
    for (const auto& m : magics) {
        SbmFile f = Solid(4, 1, 0xFB);
        for (int i = 0; i < 4; ++i)
            f.magic[i] = m[i];
        SbmImage im;
        EXPECT_EQ(Decode(BuildSbm(f), &im), SbmNotSbm)
            << "magic " << (int)m[0] << " " << (int)m[1] << " " << (int)m[2] << " " << (int)m[3];
        EXPECT_FALSE(im.pixels);
    }
}

TEST(SbmFormat, FewerThanFourBytesAreNotSbm) {
    const ByteVector file = BuildSbm(Solid(4, 1, 0xFB));
    for (size_t n = 0; n < 4; ++n) {
        SbmImage im;
        EXPECT_EQ(DecodeSbm(file.data(), n, &im), SbmNotSbm) << n << " bytes";
    }
}

struct BrokenCase {
    const char* what;
    ByteVector file;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.what;
}

BrokenCase Truncated(const char* what, ByteVector file, size_t size) {
    file.resize(size);
    return {what, file};
}

BrokenCase WithField(const char* what, ByteVector file, size_t offset, int64_t value) {
    PutLe32(file, offset, (uint32_t)value);
    return {what, file};
}

class SbmMalformedFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(SbmMalformedFile, IsRefusedAndLeavesNoImage) {
    const BrokenCase& c = GetParam();
    SbmImage im;
    im.width = 99;
    EXPECT_EQ(DecodeSbm(c.file.data(), c.file.size(), &im), SbmMalformed) << c.what;
    EXPECT_FALSE(im.pixels) << c.what;
    EXPECT_EQ(im.width, 0) << c.what;
    EXPECT_EQ(im.pixelBytes, 0u) << c.what;
}

const ByteVector kGood = BuildSbm(Solid(4, 2, 0xFF)); // 27 bytes: header and three runs

INSTANTIATE_TEST_SUITE_P(
    Files, SbmMalformedFile,
    ::testing::Values(Truncated("magic alone", kGood, 4),
                      Truncated("header one byte short", kGood, 23),
                      Truncated("header without streams", kGood, 24),
                      Truncated("red stream one byte short", kGood, 26),
                      WithField("zero width", kGood, kWidth, 0),
                      WithField("zero height", kGood, kHeight, 0),
                      WithField("negative width", kGood, kWidth, -4),
                      WithField("negative height", kGood, kHeight, -2),
                      WithField("most negative width", kGood, kWidth, INT_MIN),
                      WithField("width over the limit", kGood, kWidth, SbmMaxSide + 1),
                      WithField("height over the limit", kGood, kHeight, SbmMaxSide + 1),
                      WithField("largest width", kGood, kWidth, INT_MAX),
                      WithField("square of the largest side",
                                WithField("", kGood, kWidth, SbmMaxSide).file, kHeight, SbmMaxSide),
                      WithField("negative blue length", kGood, kBlueLength, -1),
                      WithField("negative green length", kGood, kGreenLength, -1),
                      WithField("negative red length", kGood, kRedLength, INT_MIN),
                      // -1 with positive others: a 64-bit sum wraps small and passes the
                      // size checks, so only the sign check stands between it and an overread.
                      WithField("red length -1", kGood, kRedLength, -1),
                      WithField("red length -1, blue 2",
                                WithField("", kGood, kBlueLength, 2).file, kRedLength, -1),
                      WithField("green length -1, red 2",
                                WithField("", kGood, kRedLength, 2).file, kGreenLength, -1),
                      WithField("blue length -1, green 2",
                                WithField("", kGood, kGreenLength, 2).file, kBlueLength, -1),
                      WithField("blue length past the file", kGood, kBlueLength, 2),
                      WithField("red length past the file", kGood, kRedLength, 1000),
                      WithField("lengths whose 32-bit sum wraps",
                                WithField("", WithField("", kGood, kBlueLength, INT_MAX).file,
                                          kGreenLength, INT_MAX)
                                    .file,
                                kRedLength, 3),
                      WithField("streams over the limit", kGood, kBlueLength, INT_MAX)));

TEST(SbmMessages, LoaderTextsAreCp932) {
    EXPECT_EQ(std::string(SbmNotSbmMessage), Cp932(u8"SBM[%s]はSBM形式ではありません。\n"));
    EXPECT_EQ(std::string(SbmMalformedMessage), Cp932(u8"SBM[%s]のデータが壊れています。\n"));
}
