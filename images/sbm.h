// SBM decoding: a run-length coded RGB file (5 bits a channel) turned into the rows of a
// 24-bit bottom-up BI_RGB DIB. Pure functions over bytes in memory; the loader does the I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Texts the loader logs for a refused file, with the file name.
constexpr const char SbmNotSbmMessage[] = "SBM[%s]はSBM形式ではありません。\n";
constexpr const char SbmMalformedMessage[] = "SBM[%s]のデータが壊れています。\n";

constexpr size_t SbmHeaderSize = 24;
constexpr uint32_t SbmMagic = 0x004D4253; // "SBM\0" read little-endian

// Limits that keep a hostile header from asking for absurd memory. Real pictures are a few
// hundred pixels a side.
constexpr int32_t SbmMaxSide = 1 << 14;
constexpr size_t SbmMaxPixelBytes = (size_t)64 << 20;  // padded rows, stride x height
constexpr size_t SbmMaxStreamBytes = (size_t)64 << 20; // the three streams together

enum SbmResult {
    SbmOk,        // decoded
    SbmNotSbm,    // fewer than 4 bytes, or the magic is wrong
    SbmMalformed, // right magic, but the header or the streams cannot be a picture
    SbmNoMemory,  // a buffer within the limits could not be allocated
};

struct SbmHeader {
    int32_t width;
    int32_t height;
    int32_t blueLength;
    int32_t greenLength;
    int32_t redLength;
    size_t streamBytes; // blue + green + red: the bytes that follow the header
    size_t stride;      // bytes per output row: width x 3 rounded up to a multiple of 4
    size_t pixelBytes;  // stride x height: the DIB's biSizeImage
};

struct SbmImage {
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;     // bytes per row, a multiple of 4
    size_t pixelBytes = 0; // stride x height
    // Rows bottom-up, each pixel blue, green, red. Row padding is zero, and so is every channel
    // byte that no run reaches (a stream shorter than the picture leaves black behind).
    std::unique_ptr<uint8_t[]> pixels;
};

// Checks the first 24 bytes of a file (size is how many are available) and fills *header.
// A loader reads the header, calls this, then reads header->streamBytes more.
SbmResult ReadSbmHeader(const uint8_t* data, size_t size, SbmHeader* header);

// Decodes a whole file in memory (header and streams; bytes after the red stream are ignored).
// On anything but SbmOk, *image is left empty.
SbmResult DecodeSbm(const uint8_t* data, size_t size, SbmImage* image);
