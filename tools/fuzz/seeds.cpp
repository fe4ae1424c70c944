// Writes the fuzzers' seed corpus, made by the same builders the unit tests use:
// OUTDIR/sbm/*.sbm and OUTDIR/bmp/*.bmp, valid files and broken ones.
#include "tests/support/bmp_builder.h"
#include "tests/support/sbm_builder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

using namespace testing_support;

namespace {

std::string outDir;
int written = 0;

void Write(const std::string& kind, const std::string& name, const ByteVector& bytes) {
    std::string path = outDir + "/" + kind + "/" + name + "." + kind;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fprintf(stderr, "seeds: cannot write %s\n", path.c_str());
        exit(1);
    }
    fclose(f);
    ++written;
}

ByteVector With32(ByteVector b, size_t at, uint32_t v) {
    PutLe32(b, at, v);
    return b;
}

void SbmSeeds() {
    SbmFile grey;
    grey.width = 4;
    grey.height = 1;
    grey.blue = grey.green = grey.red = {0xFB};
    Write("sbm", "grey4x1", BuildSbm(grey));

    SbmFile corner = grey;
    corner.height = 2;
    corner.blue = {0x05, 0xF9};
    corner.green = corner.red = {0x07};
    Write("sbm", "corner4x2", BuildSbm(corner));

    ByteVector bgr;
    for (int i = 0; i < 5 * 3; ++i) {
        bgr.push_back((uint8_t)(i * 16));
        bgr.push_back((uint8_t)(255 - i * 16));
        bgr.push_back((uint8_t)(i * 40));
    }
    Write("sbm", "ramp5x3", BuildSbmPicture(5, 3, bgr));
    Write("sbm", "blank32x32", BuildSbmPicture(32, 32, ByteVector(32 * 32 * 3, 0)));

    const ByteVector good = BuildSbm(grey);
    Write("sbm", "bad_magic", With32(good, 0, 0x204D4253));
    Write("sbm", "short_header", ByteVector(good.begin(), good.begin() + 20));
    Write("sbm", "short_streams", ByteVector(good.begin(), good.end() - 1));
    Write("sbm", "negative_length", With32(good, 16, 0xFFFFFFFF));
    Write("sbm", "zero_width", With32(good, 4, 0));
    Write("sbm", "huge_sides", With32(With32(good, 4, 1 << 14), 8, 1 << 14));
    Write("sbm", "overlong_runs", With32(good, 8, 1));
}

void BmpSeeds() {
    BmpFile f;
    f.width = 3;
    f.height = 2;
    f.pixels = {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF};
    Write("bmp", "rgb24", BuildBmp(f));
    f.height = -2;
    Write("bmp", "rgb24_topdown", BuildBmp(f));
    f.height = 2;
    f.bitCount = 32;
    Write("bmp", "rgb32", BuildBmp(f));

    BmpFile p16 = f;
    p16.bitCount = 16;
    p16.pixels = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x8000};
    Write("bmp", "rgb555", BuildBmp(p16));
    p16.compression = 3;
    p16.masks = {0xF800, 0x07E0, 0x001F};
    Write("bmp", "rgb565", BuildBmp(p16));
    p16.infoSize = 124;
    Write("bmp", "rgb565_v5", BuildBmp(p16));

    BmpFile idx;
    idx.width = 9;
    idx.height = 2;
    idx.bitCount = 1;
    idx.colors = {0x000000, 0xFFFFFF};
    idx.pixels = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    Write("bmp", "mono", BuildBmp(idx));
    idx.bitCount = 4;
    idx.colors.assign(16, 0x808080);
    idx.colors[15] = 0xFFFFFF;
    for (auto& v : idx.pixels)
        v *= 15;
    Write("bmp", "vga16", BuildBmp(idx));
    idx.bitCount = 8;
    idx.colors.assign(6, 0x204060);
    idx.clrUsed = 6;
    Write("bmp", "indexed8_clrused", BuildBmp(idx));

    const ByteVector good = BuildBmp(f);
    Write("bmp", "bad_offset", With32(good, 10, 20));
    Write("bmp", "truncated", ByteVector(good.begin(), good.end() - 3));
    Write("bmp", "rle8", With32(With32(good, 28, 8), 30, 1));
    Write("bmp", "huge", With32(With32(good, 18, 1 << 14), 22, 1 << 14));
    Write("bmp", "core_header", With32(good, 14, 12));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: seeds OUTDIR\n");
        return 2;
    }
    outDir = argv[1];
    mkdir(outDir.c_str(), 0755);
    mkdir((outDir + "/sbm").c_str(), 0755);
    mkdir((outDir + "/bmp").c_str(), 0755);
    SbmSeeds();
    BmpSeeds();
    printf("seeds: wrote %d files under %s\n", written, outDir.c_str());
    return 0;
}
