// The headless runner's image files: what the PNG writer produces (read back through libpng,
// and the animation's chunks walked by hand), and the screenshot readers.
#include "tools/image_read.h"
#include "tools/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// A picture where every pixel differs from its neighbours, so a shifted or swapped channel shows.
RgbImage Pattern(int w, int h, int seed) {
    RgbImage im;
    im.width = w;
    im.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            im.rgb.push_back((uint8_t)(x * 7 + seed));
            im.rgb.push_back((uint8_t)(y * 13 + seed * 3));
            im.rgb.push_back((uint8_t)(x * y + seed * 5));
        }
    return im;
}

std::string TempPath(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return (std::filesystem::temp_directory_path() /
            (std::string("saver_") + info->name() + "_" + name))
        .string();
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

uint32_t Be32(const Bytes& b, size_t at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Every chunk after the signature, each checked against its CRC.
std::vector<Chunk> Chunks(const Bytes& file) {
    std::vector<Chunk> out;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        uint32_t length = Be32(file, at);
        EXPECT_LE(at + 12 + length, file.size()) << "chunk runs past the end";
        if (at + 12 + length > file.size()) break;
        Chunk c;
        c.type.assign(file.begin() + (long)at + 4, file.begin() + (long)at + 8);
        c.data.assign(file.begin() + (long)at + 8, file.begin() + (long)at + 8 + length);
        uint32_t crc = (uint32_t)crc32(0, &file[at + 4], (uInt)(length + 4));
        EXPECT_EQ(Be32(file, at + 8 + length), crc) << "CRC of " << c.type;
        out.push_back(c);
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
    return out;
}

// Inflated rows of filter type 0 back to RGB.
RgbImage Unfilter(const Bytes& compressed, int w, int h) {
    Bytes raw((size_t)h * ((size_t)w * 3 + 1));
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, compressed.data(), (uLong)compressed.size()), Z_OK);
    EXPECT_EQ(size, raw.size());
    RgbImage im;
    im.width = w;
    im.height = h;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &raw[(size_t)y * ((size_t)w * 3 + 1)];
        EXPECT_EQ(row[0], 0) << "filter of row " << y;
        im.rgb.insert(im.rgb.end(), row + 1, row + 1 + (size_t)w * 3);
    }
    return im;
}

Bytes Ppm(const std::string& header, const Bytes& samples) {
    Bytes b(header.begin(), header.end());
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

} // namespace

TEST(PngFiles, StillPictureReadsBackThroughLibpng) {
    const RgbImage written = Pattern(37, 23, 1);
    const std::string path = TempPath("still.png");
    ASSERT_TRUE(WritePng(path, written));
    RgbImage read;
    std::string error;
    ASSERT_TRUE(ReadImageFile(path, &read, &error)) << error;
    EXPECT_EQ(read.width, 37);
    EXPECT_EQ(read.height, 23);
    EXPECT_EQ(read.rgb, written.rgb);
    std::filesystem::remove(path);
}

TEST(PngFiles, AnimationHoldsEveryFrameInSequenceWithItsDelay) {
    const std::vector<RgbImage> frames = {Pattern(20, 10, 1), Pattern(20, 10, 2),
                                          Pattern(20, 10, 3)};
    const std::string path = TempPath("anim.png");
    ASSERT_TRUE(WriteAnimatedPng(path, frames, 150));
    const Bytes file = ReadAll(path);

    // Viewers without animation support show the first frame.
    RgbImage still;
    std::string error;
    ASSERT_TRUE(ReadPngFile(path, &still, &error)) << error;
    EXPECT_EQ(still.rgb, frames[0].rgb);

    std::vector<Chunk> chunks = Chunks(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks[1].type, "acTL") << "the animation control comes before the image data";
    EXPECT_EQ(Be32(chunks[1].data, 0), 3u) << "frames";
    EXPECT_EQ(Be32(chunks[1].data, 4), 0u) << "plays forever";
    EXPECT_EQ(chunks.back().type, "IEND");

    uint32_t sequence = 0;
    std::vector<RgbImage> decoded;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk& c = chunks[i];
        if (c.type == "fcTL") {
            ASSERT_EQ(c.data.size(), 26u);
            EXPECT_EQ(Be32(c.data, 0), sequence++);
            EXPECT_EQ(Be32(c.data, 4), 20u);
            EXPECT_EQ(Be32(c.data, 8), 10u);
            EXPECT_EQ((c.data[20] << 8 | c.data[21]), 150) << "delay numerator";
            EXPECT_EQ((c.data[22] << 8 | c.data[23]), 1000) << "delay denominator";
        } else if (c.type == "IDAT") {
            EXPECT_EQ(decoded.size(), 0u) << "only the first frame is IDAT";
            decoded.push_back(Unfilter(c.data, 20, 10));
        } else if (c.type == "fdAT") {
            EXPECT_EQ(Be32(c.data, 0), sequence++);
            decoded.push_back(Unfilter(Bytes(c.data.begin() + 4, c.data.end()), 20, 10));
        }
    }
    ASSERT_EQ(decoded.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(decoded[i].rgb, frames[i].rgb) << "frame " << i;
    std::filesystem::remove(path);
}

TEST(PpmFiles, HeadersAndSampleWidthsThatConvertersWrite) {
    struct Case {
        const char* what;
        Bytes file;
        int width, height;
        Bytes rgb;
    };
    const Case cases[] = {
        {"plain", Ppm("P6\n2 1\n255\n", {1, 2, 3, 4, 5, 6}), 2, 1, {1, 2, 3, 4, 5, 6}},
        {"comments and odd spacing",
         Ppm("P6 # made by hand\n 1\t# width\n1\r\n255 ", {9, 8, 7}),
         1,
         1,
         {9, 8, 7}},
        {"two bytes a sample, big-endian",
         Ppm("P6\n1 1\n65535\n", {0xFF, 0xFF, 0x80, 0x00, 0, 0}),
         1,
         1,
         {255, 128, 0}},
        {"small maxval scaled up", Ppm("P6\n1 1\n15\n", {15, 0, 8}), 1, 1, {255, 0, 136}},
        {"trailing bytes ignored", Ppm("P6\n1 1\n255\n", {1, 2, 3, 99}), 1, 1, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbImage im;
        std::string error;
        ASSERT_TRUE(ParsePpm(c.file.data(), c.file.size(), &im, &error)) << error;
        EXPECT_EQ(im.width, c.width);
        EXPECT_EQ(im.height, c.height);
        EXPECT_EQ(im.rgb, c.rgb);
    }
}

TEST(PpmFiles, BrokenFilesAreRefusedWithoutReadingPastTheEnd) {
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"ASCII PPM", Ppm("P3\n1 1\n255\n1 2 3\n", {})},
        {"no height", Ppm("P6\n1", {})},
        {"no maxval", Ppm("P6\n1 1\n", {})},
        {"zero width", Ppm("P6\n0 1\n255\n", {})},
        {"maxval 0", Ppm("P6\n1 1\n0\n", {0, 0, 0})},
        {"maxval too large", Ppm("P6\n1 1\n65536\n", {0, 0, 0, 0, 0, 0})},
        {"pixels cut short", Ppm("P6\n2 1\n255\n", {1, 2, 3, 4, 5})},
        {"two-byte pixels cut short", Ppm("P6\n1 1\n1000\n", {1, 2, 3, 4, 5})},
        {"header ends the file", Ppm("P6\n1 1\n255", {})},
        {"huge sides", Ppm("P6\n100000 100000\n255\n", {0, 0, 0})},
        {"side number overflows", Ppm("P6\n99999999999999999999 1\n255\n", {0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of exactly the file's length, so reading past it shows under AddressSanitizer.
        std::vector<uint8_t> exact(c.file.begin(), c.file.end());
        RgbImage im;
        std::string error;
        EXPECT_FALSE(ParsePpm(exact.data(), exact.size(), &im, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(im.width, 0);
        EXPECT_TRUE(im.rgb.empty());
    }
}

TEST(ImageFiles, FormatIsToldByContentAndBadFilesAreNamed) {
    const std::string ppm = TempPath("shot.png"); // a PPM whatever the name says
    WriteAll(ppm, Ppm("P6\n1 1\n255\n", {10, 20, 30}));
    RgbImage im;
    std::string error;
    ASSERT_TRUE(ReadImageFile(ppm, &im, &error)) << error;
    EXPECT_EQ(im.rgb, (Bytes{10, 20, 30}));

    const std::string text = TempPath("shot.txt");
    WriteAll(text, Bytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(ReadImageFile(text, &im, &error));
    EXPECT_NE(error.find(text), std::string::npos) << error;

    // A PNG signature over garbage: libpng's complaint, not a crash.
    const std::string broken = TempPath("broken.png");
    WriteAll(broken, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                           'R', 1});
    EXPECT_FALSE(ReadImageFile(broken, &im, &error));
    EXPECT_NE(error.find(broken), std::string::npos) << error;

    EXPECT_FALSE(ReadImageFile(TempPath("missing.png"), &im, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

    for (const std::string& p : {ppm, text, broken})
        std::filesystem::remove(p);
}
