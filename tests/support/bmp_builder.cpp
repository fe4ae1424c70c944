/*
 * Builds a complete BMP file from a BmpFile. BuildBmp computes the row and table sizes first,
 * writes the header fields at fixed offsets, then appends the rows in stored order, each packed by
 * PutPixel.
 */
#include "tests/support/bmp_builder.h"

namespace testing_support {

namespace {

void PutPixel(ByteVector& row, int x, int bits, uint32_t v) {
    switch (bits) {
    // Leftmost pixel in the highest bits; the OR relies on the row starting as zeros.
    case 1: row[(size_t)x / 8] |= (uint8_t)((v & 1) << (7 - x % 8)); break;
    case 4: row[(size_t)x / 2] |= (uint8_t)((v & 0xF) << (x % 2 ? 0 : 4)); break;
    default:
        for (int i = 0; i < bits / 8; ++i) row[(size_t)x * (bits / 8) + i] = (uint8_t)(v >> (8 * i));
    }
}

} // namespace

ByteVector BuildBmp(const BmpFile& f) {
    const int32_t rows = f.height < 0 ? -f.height : f.height;
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, stored in 12 bytes.
    const size_t stride = (((size_t)f.width * f.bitCount + 31) / 32) * 4;
    // Masks start at byte 54. They add 12 bytes only after a 40-byte header, moving the table to
    // 66; a larger header already contains them.
    const bool fieldsAfterHeader = f.compression == 3 && f.infoSize == 40;
    const size_t tableStart = 14 + f.infoSize + (fieldsAfterHeader ? 12 : 0);
    const size_t offBits = tableStart + 4 * f.colors.size();

    ByteVector out(offBits, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, (uint32_t)(offBits + stride * (size_t)rows));
    PutLe32(out, 10, (uint32_t)offBits);
    PutLe32(out, 14, f.infoSize);
    PutLe32(out, 18, (uint32_t)f.width);
    PutLe32(out, 22, (uint32_t)f.height);
    PutLe16(out, 26, 1);
    PutLe16(out, 28, f.bitCount);
    PutLe32(out, 30, f.compression);
    PutLe32(out, 34, (uint32_t)(stride * (size_t)rows));
    PutLe32(out, 46, f.clrUsed);
    for (size_t i = 0; i < f.masks.size() && i < 3; ++i) PutLe32(out, 14 + 40 + 4 * i, f.masks[i]);
    for (size_t i = 0; i < f.colors.size(); ++i) PutLe32(out, tableStart + 4 * i, f.colors[i]);

    // Stored bottom-up unless the height is negative.
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = f.height < 0 ? r : rows - 1 - r;
        ByteVector row(stride, 0);
        for (int32_t x = 0; x < f.width; ++x) {
            const size_t i = (size_t)y * (size_t)f.width + (size_t)x;
            // Pixels the description leaves out become 0.
            PutPixel(row, x, f.bitCount, i < f.pixels.size() ? f.pixels[i] : 0);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace testing_support
