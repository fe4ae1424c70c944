// Builds Windows BMP files in memory for the reader's tests and the fuzz seeds.
#pragma once

#include "tests/support/bytes.h"

namespace testing_support {

struct BmpFile {
    int32_t width = 1;
    int32_t height = 1; // negative: rows stored top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;    // BI_RGB; 3 is BI_BITFIELDS
    uint32_t infoSize = 40;      // 40, or 108/124 with the masks inside the header
    std::vector<uint32_t> masks; // written for BI_BITFIELDS: red, green, blue
    std::vector<uint32_t> colors; // colour table, 0x00RRGGBB each
    uint32_t clrUsed = 0;
    // Stored values, rows top-down as seen, |height| x width: indices at 8 bits and below,
    // packed values above (0x00RRGGBB at 24 and 32 bits).
    std::vector<uint32_t> pixels;
};

// File header, info header, masks, colour table and rows padded to 4 bytes, with bfOffBits
// and the sizes filled in. Field offsets for tampering: bfOffBits 10, biSize 14, biWidth 18,
// biHeight 22, biPlanes 26, biBitCount 28, biCompression 30, biClrUsed 46.
ByteVector BuildBmp(const BmpFile& f);

} // namespace testing_support
