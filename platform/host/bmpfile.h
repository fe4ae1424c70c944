// Reading Windows BMP files held in memory, for the stand-in's LoadImageA and bitmap
// resources. A pure parser: it touches no stand-in state and never reads past the buffer.
#pragma once

#include "platform/host/gdi32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Compression values of BITMAPINFOHEADER, where the GDI header does not already have them.
#ifndef BI_RGB
#define BI_RGB 0
#endif
#ifndef BI_RLE8
#define BI_RLE8 1
#endif
#ifndef BI_RLE4
#define BI_RLE4 2
#endif
#ifndef BI_BITFIELDS
#define BI_BITFIELDS 3
#endif

namespace host {

// Largest picture the reader accepts: 2^14 a side and 2^24 pixels, so that the decoded
// colours stay within 64 MiB whatever a header claims.
constexpr int32_t kBmpMaxSide = 1 << 14;
constexpr int64_t kBmpMaxPixels = (int64_t)1 << 24;

enum class BmpStatus {
    Ok,
    NotBmp,      // shorter than a file header, or no "BM"
    Truncated,   // a header, the masks, the colour table or the pixel rows run past the end
    BadHeader,   // impossible sizes, planes, colour counts or masks
    BadOffset,   // the pixel rows start inside the headers or the colour table
    Unsupported, // a header version, bit depth or compression (RLE, JPEG, PNG) not read here
    TooLarge,    // over kBmpMaxSide or kBmpMaxPixels
};
const char* BmpStatusName(BmpStatus s);

struct BmpImage {
    int32_t width = 0;
    int32_t height = 0;    // number of rows, always positive
    bool topDown = false;  // the file's rows run top-down (negative biHeight)
    WORD bitsPerPixel = 0; // as stored: 1, 4, 8, 16, 24 or 32
    DWORD compression = BI_RGB; // BI_RGB or BI_BITFIELDS
    // Channel masks that 16- and 32-bit values are read with (555 and X8R8G8B8 for BI_RGB).
    DWORD redMask = 0, greenMask = 0, blueMask = 0;
    // Colour table of 1-, 4- and 8-bit pictures: biClrUsed entries, or 2^bits when it is 0.
    // Empty for deeper pictures.
    std::vector<RGBQUAD> colors;
    // The pixel rows exactly as stored (file order, see topDown), `stride` bytes each: the bits
    // of a DIB section made from the file.
    int32_t stride = 0;
    std::vector<uint8_t> bits;
    // The colour of every pixel, rows top-down. An index past the colour table reads as black;
    // 5- and 6-bit channels are widened by shifting (31 -> 248), as GDI does.
    std::vector<COLORREF> pixels;

    COLORREF ColorAt(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
    // The stored value of pixel (x, y), y counted from the top: a colour table index at 8 bits
    // and below, the packed little-endian value above.
    uint32_t ValueAt(int x, int y) const;
};

// Parses a whole file. bfSize and biSizeImage are not trusted (writers get them wrong); the
// pixel rows are found at bfOffBits. On failure *image is left empty.
BmpStatus ParseBmp(const uint8_t* data, size_t size, BmpImage* image);

// Parses a packed DIB, as a bitmap resource holds it: the info header, masks, colour table
// and rows back to back, without a file header. Truncated rather than NotBmp for short data.
BmpStatus ParsePackedDib(const uint8_t* data, size_t size, BmpImage* image);

} // namespace host
