// SBM decoding: header checks and the run decoding of the three channel streams.
#include "images/sbm.h"

#include <new>
#include <utility>

namespace {

int32_t ReadInt32(const uint8_t* p) {
    uint32_t v =
        (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    return (int32_t)v;
}

// Writes one channel's runs into the pixel rows. Runs cross row ends; the last run is cut at
// the end of the picture, and runs after it are ignored.
void DecodeChannel(const uint8_t* stream, size_t length, int channel, const SbmHeader& h,
                   uint8_t* pixels) {
    const size_t width = (size_t)h.width;
    const size_t rows = (size_t)h.height;
    size_t row = 0;
    size_t column = 0;
    for (size_t i = 0; i < length && row < rows; ++i) {
        uint8_t value = stream[i] & 0xF8;
        int count = (stream[i] & 7) + 1;
        for (int n = 0; n < count && row < rows; ++n) {
            pixels[row * h.stride + column * 3 + (size_t)channel] = value;
            if (++column == width) {
                column = 0;
                ++row;
            }
        }
    }
}

} // namespace

SbmResult ReadSbmHeader(const uint8_t* data, size_t size, SbmHeader* header) {
    if (size < 4 || ReadInt32(data) != (int32_t)SbmMagic) return SbmNotSbm;
    if (size < SbmHeaderSize) return SbmMalformed;

    SbmHeader h;
    h.width = ReadInt32(data + 4);
    h.height = ReadInt32(data + 8);
    h.blueLength = ReadInt32(data + 12);
    h.greenLength = ReadInt32(data + 16);
    h.redLength = ReadInt32(data + 20);

    if (h.width <= 0 || h.height <= 0 || h.width > SbmMaxSide || h.height > SbmMaxSide)
        return SbmMalformed;
    if (h.blueLength < 0 || h.greenLength < 0 || h.redLength < 0) return SbmMalformed;

    // Both sides are at most 2^14, so these products fit in size_t even on 32-bit Windows;
    // the division check keeps that true if the limits are ever raised.
    h.stride = ((size_t)h.width * 3 + 3) & ~(size_t)3;
    if ((size_t)h.height > SbmMaxPixelBytes / h.stride) return SbmMalformed;
    h.pixelBytes = h.stride * (size_t)h.height;

    // Each length is below 2^31 and the limit is far below that, so the sum cannot wrap.
    uint64_t streams = (uint64_t)h.blueLength + (uint64_t)h.greenLength + (uint64_t)h.redLength;
    if (streams > SbmMaxStreamBytes) return SbmMalformed;
    h.streamBytes = (size_t)streams;

    *header = h;
    return SbmOk;
}

SbmResult DecodeSbm(const uint8_t* data, size_t size, SbmImage* image) {
    *image = SbmImage();

    SbmHeader h;
    SbmResult r = ReadSbmHeader(data, size, &h);
    if (r != SbmOk) return r;
    if (size - SbmHeaderSize < h.streamBytes) return SbmMalformed;

    // Value-initialised: padding and bytes no run reaches are zero.
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[h.pixelBytes]());
    if (!pixels) return SbmNoMemory;

    const uint8_t* blue = data + SbmHeaderSize;
    const uint8_t* green = blue + h.blueLength;
    const uint8_t* red = green + h.greenLength;
    DecodeChannel(blue, (size_t)h.blueLength, 0, h, pixels.get());
    DecodeChannel(green, (size_t)h.greenLength, 1, h, pixels.get());
    DecodeChannel(red, (size_t)h.redLength, 2, h, pixels.get());

    image->width = h.width;
    image->height = h.height;
    image->stride = h.stride;
    image->pixelBytes = h.pixelBytes;
    image->pixels = std::move(pixels);
    return SbmOk;
}
