// BMP parsing: file and info headers, masks, colour table, and the rows decoded to colours.
#include "platform/host/bmpfile.h"

namespace host {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// A usable channel mask: one run of set bits.
bool ContiguousMask(uint32_t m) {
    if (m == 0) return false;
    while (!(m & 1)) m >>= 1;
    return (m & (m + 1)) == 0;
}

// The channel under mask, widened or narrowed to 8 bits.
BYTE Channel(uint32_t v, uint32_t mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int width = 0;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1)) ++width;
    uint32_t c = (v & mask) >> shift;
    return (BYTE)(width >= 8 ? c >> (width - 8) : c << (8 - width));
}

uint32_t StoredValue(const BmpImage& im, const uint8_t* row, int x) {
    switch (im.bitsPerPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return Le16(row + 2 * x);
    case 24: return (uint32_t)row[3 * x] | ((uint32_t)row[3 * x + 1] << 8) |
                    ((uint32_t)row[3 * x + 2] << 16);
    default: return Le32(row + 4 * x);
    }
}

const uint8_t* Row(const BmpImage& im, int y) {
    int stored = im.topDown ? y : im.height - 1 - y;
    return im.bits.data() + (size_t)stored * (size_t)im.stride;
}

COLORREF ColorOf(const BmpImage& im, uint32_t v) {
    if (im.bitsPerPixel <= 8) {
        if (v >= im.colors.size()) return RGB(0, 0, 0);
        const RGBQUAD& q = im.colors[v];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (im.bitsPerPixel == 24) return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return RGB(Channel(v, im.redMask), Channel(v, im.greenMask), Channel(v, im.blueMask));
}

// The info header starts at infoAt. A file gives the rows' offset in its file header; a packed
// DIB (packed) has them right after the colour table.
BmpStatus Parse(const uint8_t* data, size_t size, size_t infoAt, bool packed, BmpImage* im) {
    uint64_t offBits = packed ? 0 : Le32(data + 10);

    if (size < infoAt + 4) return BmpStatus::Truncated;
    const uint8_t* info = data + infoAt;
    const uint32_t infoSize = Le32(info);
    // BITMAPINFOHEADER and its later extensions (masks, V4, V5); not the old core header.
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return BmpStatus::Unsupported;
    if (size - infoAt < infoSize) return BmpStatus::Truncated;

    const int32_t width = (int32_t)Le32(info + 4);
    const int32_t height = (int32_t)Le32(info + 8);
    const WORD planes = Le16(info + 12);
    const WORD bpp = Le16(info + 14);
    const DWORD compression = Le32(info + 16);
    const DWORD clrUsed = Le32(info + 32);

    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1)
        return BmpStatus::BadHeader;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return BmpStatus::Unsupported;
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return BmpStatus::Unsupported;

    const int32_t rows = height < 0 ? -height : height;
    if (width > kBmpMaxSide || rows > kBmpMaxSide || (int64_t)width * rows > kBmpMaxPixels)
        return BmpStatus::TooLarge;

    // Masks follow a plain 40-byte header; the longer headers hold them in place.
    uint64_t tableStart = infoAt + (uint64_t)infoSize;
    if (compression == BI_BITFIELDS) {
        const uint8_t* masks = info + kInfoHeaderSize;
        if (infoSize == kInfoHeaderSize) {
            if (size < tableStart + 12) return BmpStatus::Truncated;
            masks = data + tableStart;
            tableStart += 12;
        }
        im->redMask = Le32(masks);
        im->greenMask = Le32(masks + 4);
        im->blueMask = Le32(masks + 8);
        if (!ContiguousMask(im->redMask) || !ContiguousMask(im->greenMask) ||
            !ContiguousMask(im->blueMask))
            return BmpStatus::BadHeader;
    } else if (bpp == 16) {
        im->redMask = 0x7C00;
        im->greenMask = 0x03E0;
        im->blueMask = 0x001F;
    } else if (bpp == 32) {
        im->redMask = 0xFF0000;
        im->greenMask = 0x00FF00;
        im->blueMask = 0x0000FF;
    }

    uint64_t tableEnd = tableStart;
    if (bpp <= 8) {
        const uint32_t most = 1u << bpp;
        if (clrUsed > most) return BmpStatus::BadHeader;
        const uint32_t count = clrUsed ? clrUsed : most;
        tableEnd = tableStart + 4ull * count;
        if (size < tableEnd) return BmpStatus::Truncated;
        im->colors.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* q = data + tableStart + 4ull * i;
            im->colors[i] = RGBQUAD{q[0], q[1], q[2], q[3]};
        }
    }

    // Both factors are capped, so the row size and the total fit easily in 64 bits.
    const uint64_t stride = (((uint64_t)width * bpp + 31) / 32) * 4;
    const uint64_t pixelBytes = stride * (uint64_t)rows;
    if (packed) offBits = tableEnd;
    if (offBits < tableEnd) return BmpStatus::BadOffset;
    if (offBits > size || size - offBits < pixelBytes) return BmpStatus::Truncated;

    im->width = width;
    im->height = rows;
    im->topDown = height < 0;
    im->bitsPerPixel = bpp;
    im->compression = compression;
    im->stride = (int32_t)stride;
    im->bits.assign(data + offBits, data + offBits + pixelBytes);
    im->pixels.resize((size_t)width * (size_t)rows);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = Row(*im, y);
        for (int x = 0; x < width; ++x)
            im->pixels[(size_t)y * (size_t)width + (size_t)x] = ColorOf(*im, StoredValue(*im, row, x));
    }
    return BmpStatus::Ok;
}

} // namespace

const char* BmpStatusName(BmpStatus s) {
    switch (s) {
    case BmpStatus::Ok: return "Ok";
    case BmpStatus::NotBmp: return "NotBmp";
    case BmpStatus::Truncated: return "Truncated";
    case BmpStatus::BadHeader: return "BadHeader";
    case BmpStatus::BadOffset: return "BadOffset";
    case BmpStatus::Unsupported: return "Unsupported";
    case BmpStatus::TooLarge: return "TooLarge";
    }
    return "?";
}

uint32_t BmpImage::ValueAt(int x, int y) const { return StoredValue(*this, Row(*this, y), x); }

BmpStatus ParseBmp(const uint8_t* data, size_t size, BmpImage* image) {
    *image = BmpImage();
    if (size < kFileHeaderSize || Le16(data) != 0x4D42) return BmpStatus::NotBmp;
    BmpStatus s = Parse(data, size, kFileHeaderSize, false, image);
    if (s != BmpStatus::Ok) *image = BmpImage();
    return s;
}

BmpStatus ParsePackedDib(const uint8_t* data, size_t size, BmpImage* image) {
    *image = BmpImage();
    BmpStatus s = Parse(data, size, 0, true, image);
    if (s != BmpStatus::Ok) *image = BmpImage();
    return s;
}

} // namespace host
