// libFuzzer target: the stand-in's BMP reader on arbitrary bytes, as a file and as a packed
// DIB (the input itself, and the input after a file header's 14 bytes). A parsed picture
// must be consistent with itself: every pixel readable, the rows as large as the header says.
#include "platform/host/bmpfile.h"

#include <cstdlib>

static volatile uint32_t sink; // keeps the reading loop

static void Check(host::BmpStatus s, const host::BmpImage& im) {
    if (s != host::BmpStatus::Ok) {
        if (!im.pixels.empty() || !im.bits.empty() || !im.colors.empty()) abort();
        return;
    }
    if (im.width <= 0 || im.height <= 0 || im.stride % 4 != 0 ||
        im.bits.size() != (size_t)im.stride * (size_t)im.height ||
        im.pixels.size() != (size_t)im.width * (size_t)im.height || im.colors.size() > 256)
        abort();
    uint32_t sum = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) sum += im.ValueAt(x, y) ^ im.ColorAt(x, y);
    sink = sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::BmpImage im;
    Check(host::ParseBmp(data, size, &im), im);
    Check(host::ParsePackedDib(data, size, &im), im);
    if (size >= 14) Check(host::ParsePackedDib(data + 14, size - 14, &im), im);
    return 0;
}
