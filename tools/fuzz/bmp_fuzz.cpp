// libFuzzer target: the stand-in's BMP reader on arbitrary bytes. A parsed picture must be
// consistent with itself: every pixel readable, the rows as large as the header says.
#include "platform/host/bmpfile.h"

#include <cstdlib>

static volatile uint32_t sink; // keeps the reading loop

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::BmpImage im;
    host::BmpStatus s = host::ParseBmp(data, size, &im);
    if (s != host::BmpStatus::Ok) {
        if (!im.pixels.empty() || !im.bits.empty() || !im.colors.empty()) abort();
        return 0;
    }
    if (im.width <= 0 || im.height <= 0 || im.stride % 4 != 0 ||
        im.bits.size() != (size_t)im.stride * (size_t)im.height ||
        im.pixels.size() != (size_t)im.width * (size_t)im.height || im.colors.size() > 256)
        abort();
    uint32_t sum = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            sum += im.ValueAt(x, y) ^ im.ColorAt(x, y);
    sink = sum;
    return 0;
}
