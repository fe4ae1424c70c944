// libFuzzer target: the SBM decoder on arbitrary bytes. Beyond not crashing, a decoded
// picture must be exactly the buffer its header describes.
#include "images/sbm.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SbmImage im;
    SbmResult r = DecodeSbm(data, size, &im);
    if (r != SbmOk) {
        if (im.pixels || im.width || im.pixelBytes) abort();
        return 0;
    }
    SbmHeader h;
    if (ReadSbmHeader(data, size, &h) != SbmOk) abort();
    if (size - SbmHeaderSize < h.streamBytes) abort();
    if (im.width != h.width || im.height != h.height || im.stride % 4 != 0 ||
        im.stride < (size_t)im.width * 3 || im.pixelBytes != im.stride * (size_t)im.height ||
        im.pixelBytes > SbmMaxPixelBytes)
        abort();
    // Touch the first and last byte so ASan checks the allocation is as large as claimed; the
    // channel values keep their low three bits clear.
    if ((im.pixels[0] & 7) || (im.pixels[im.pixelBytes - 1] & 7)) abort();
    return 0;
}
