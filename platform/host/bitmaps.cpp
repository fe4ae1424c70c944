// Bitmaps of the stand-in: bitmap objects over pixel memory, the module's bitmap resources,
// memory device contexts, block transfers with format conversion, and device-dependent bitmaps.
#include "platform/host/bitmaps.h"
#include "platform/host/bmpfile.h"
#include "platform/host/core.h"
#include "platform/host/hostctl.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#ifndef SAVER_SOURCE_DIR
#error "SAVER_SOURCE_DIR must name the source tree; cmake/host.cmake defines it"
#endif

namespace host {
namespace {

// Keeps GDI bitmaps as plain pixel buffers and carries out the calls that load, select, copy and
// query them. Pictures are parsed into a Bitmap, and selecting one into a memory device context
// points the context's target at the same buffer, so a blit draws straight into the bitmap. Blits
// gather the source pixels, convert them when the formats or palettes differ, and then write them.
// The resource table, the stock bitmap and the selected brushes share one state object, which a
// reset puts back to its defaults. The calls hold the host lock throughout; SelectObject reaches
// BitmapIsSelected, which locks again, so HostMutex must allow re-entry.
typedef std::lock_guard<HostMutex> Guard;

// Largest file LoadImageA reads: well above any picture the reader accepts.
constexpr long kMaxFileBytes = 128L << 20;

// A bitmap: pixel memory in the stand-in's formats (1- and 4-bit pictures held as 8-bit
// indices) and what GetObjectA reports about it.
struct Bitmap : Object {
    // Depths up to 8 share an 8-bit buffer, so a 1-bit bitmap has pixels->bpp 8 but bitsPixel 1.
    // Code that needs the depth as created must read bitsPixel.
    Bitmap(int w, int h, int bits, bool dib, bool isStock = false)
        : Object(Kind::Bitmap, isStock),
          pixels(std::make_shared<PixelBuffer>(w, h, bits <= 8 ? 8 : bits)), bitsPixel(bits),
          dibSection(dib) {}
    // Shared with the target of the device context the bitmap is selected into, so drawing there
    // changes the bitmap itself.
    std::shared_ptr<PixelBuffer> pixels;
    int bitsPixel;                // 1, 4, 8, 16, 24 or 32, as created
    bool dibSection;              // else device-dependent: no colour table, no bmBits
    std::vector<RGBQUAD> colors;  // DIB sections of 8 bits and below
    // A snapshot: later blits show up only after another GetObjectA, and nothing copies these
    // bytes back into pixels.
    std::vector<uint8_t> dibBits; // bmBits: the rows bottom-up, refreshed by GetObjectA
    // Stays null for the stock bitmap, which may sit in many contexts at once. For others it is
    // only a hint, which BitmapIsSelected checks against the context.
    const Dc* selectedInto = nullptr;
};

// A bitmap resource: a file of the source tree, or bytes a test registered.
struct Resource {
    // When this is empty the resource is taken from data; otherwise the file is read again at each
    // load.
    std::string path;
    std::vector<uint8_t> data;
};

struct BitmapState {
    std::map<std::string, Resource> resources; // by upper-case name, "#5" for ids
    Bitmap* stockBitmap = nullptr;
    // Brushes selected into device contexts, by context and its serial (addresses are reused).
    std::map<std::pair<const Dc*, unsigned>, HGDIOBJ> brushes;
};

// Built on first use, so the initialiser of `registered` can call it during static initialisation,
// and never destroyed, so it outlasts other static objects.
BitmapState& B() {
    static auto* s = new BitmapState;
    return *s;
}

// Clears first, so resources added by a test vanish and a removed default comes back.
void DefaultResources() {
    B().resources.clear();
    B().resources["TEST1"] = Resource{SAVER_SOURCE_DIR "/resources/test1.bmp", {}};
}

// The initialiser runs for its side effects: it hooks the reset and fills the resource table
// before any bitmap is loaded.
const bool registered = [] {
    OnReset([] {
        BitmapState& s = B();
        delete s.stockBitmap;
        // Must be cleared after the delete, since StockBitmap makes a new one only when it finds
        // null here.
        s.stockBitmap = nullptr;
        s.brushes.clear();
        DefaultResources();
    });
    DefaultResources();
    return true;
}();

// A handle is the address of the Object base, so the cast to Object* has to come before the
// reinterpret_cast.
HDC AsHdc(Dc* d) {
    return reinterpret_cast<HDC>(static_cast<Object*>(d));
}
// A null bitmap stays null through both casts, which lets the loaders pass a failed result
// straight through as a null handle.
HBITMAP AsHbitmap(Bitmap* b) {
    return reinterpret_cast<HBITMAP>(static_cast<Object*>(b));
}
Dc* FindDc(const void* dc) {
    return FindAs<Dc>(dc, Kind::Dc);
}
// Tests the real type instead of the kind tag, so an object tagged Kind::Bitmap that is not this
// Bitmap gives null; SelectObject stops on that case.
Bitmap* FindBitmap(const void* handle) {
    return dynamic_cast<Bitmap*>(Find(handle));
}

// The bitmap every memory device context starts with: 1x1, monochrome.
Bitmap* StockBitmap() {
    // Made on demand and shared by the memory contexts. Index 1 is set to white, so that this
    // two-colour bitmap can show it.
    BitmapState& s = B();
    if (!s.stockBitmap) {
        s.stockBitmap = new Bitmap(1, 1, 1, false, true);
        (*s.stockBitmap->pixels->palette)[1] = PALETTEENTRY{255, 255, 255, 0};
    }
    return s.stockBitmap;
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char for
    // bytes above 127.
    for (char& c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// A name whose pointer value fits in 16 bits is an integer id: id 5 becomes "#5", so the string
// "#5" finds the same resource. Null would count as id 0, so ResourceData turns it away first.
std::string ResourceKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string((unsigned)(uintptr_t)name);
    return Upper(name);
}

std::string NameLabel(LPCSTR name) {
    // Has to come before the id test, which would label a null name "#0".
    if (!name) return "0";
    return IS_INTRESOURCE(name) ? ResourceKey(name) : std::string(name);
}

// The whole file, or false when it cannot be read (missing, a directory, absurdly large).
bool ReadWholeFile(const char* path, std::vector<uint8_t>* out) {
    // Binary mode keeps line-end translation from altering the picture's bytes on Windows.
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    out->clear();
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t n = fread(chunk, 1, sizeof chunk, f);
        out->insert(out->end(), chunk, chunk + n);
        // Checked after each chunk, so an oversized file is dropped at most 64 KiB past the limit
        // rather than read to its end.
        if ((long)out->size() > kMaxFileBytes) ok = false;
        // A short read means end of file or an error, and ferror below tells them apart. A file of
        // exactly 65536 bytes takes a second read, which returns 0.
        if (n < sizeof chunk || !ok) break;
    }
    if (ferror(f)) ok = false;
    fclose(f);
    return ok;
}

// The bytes of the module's bitmap resource `name`; false when the module has none.
bool ResourceData(HINSTANCE instance, LPCSTR name, const char* call, std::vector<uint8_t>* out) {
    if (!name) return false;
    // With no module an integer name asks for a system bitmap and stops the program, while a
    // string name is simply not found.
    if (!instance) {
        if (IS_INTRESOURCE(name)) Fatal("%s: the system's OEM bitmaps are not modelled", call);
        return false;
    }
    // Only the program's own module has resources here; any other instance handle finds nothing.
    if (instance != Instance()) return false;
    auto it = B().resources.find(ResourceKey(name));
    if (it == B().resources.end()) return false;
    if (it->second.path.empty()) {
        *out = it->second.data;
        return true;
    }
    return ReadWholeFile(it->second.path.c_str(), out);
}

// A BMP file, or a packed DIB as a resource holds it.
bool ParsePicture(const std::vector<uint8_t>& data, BmpImage* im) {
    // Only a file starts with "BM". A packed DIB starts with its header size, 40 (0x28) for a
    // BITMAPINFOHEADER, so the two cannot be confused.
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M')
        return ParseBmp(data.data(), data.size(), im) == BmpStatus::Ok;
    return ParsePackedDib(data.data(), data.size(), im) == BmpStatus::Ok;
}

// Keeps the picture's own depth whether or not a DIB section was asked for. Pictures of 8 bits and
// below keep their indices and bring their colours along as the palette; deeper ones are converted
// pixel by pixel into the buffer's format.
Bitmap* MakeBitmap(const BmpImage& im, bool dibSection) {
    auto* b = new Bitmap(im.width, im.height, im.bitsPerPixel, dibSection);
    PixelBuffer& p = *b->pixels;
    if (im.bitsPerPixel <= 8) {
        // The palette has 256 entries, so colours beyond that are not copied into it.
        for (size_t i = 0; i < im.colors.size() && i < 256; ++i) {
            const RGBQUAD& q = im.colors[i];
            (*p.palette)[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
        // Only a DIB section keeps the table, which is why GetDIBColorTable returns 0 for a
        // device-dependent bitmap.
        if (dibSection) b->colors = im.colors;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                p.Write(x, y, im.ValueAt(x, y));
    } else {
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                p.SetColor(x, y, im.ColorAt(x, y));
    }
    return b;
}

Bitmap* LoadResourceBitmap(HINSTANCE instance, LPCSTR name, const char* call, bool dibSection) {
    std::vector<uint8_t> data;
    BmpImage im;
    if (!ResourceData(instance, name, call, &data) || !ParsePicture(data, &im)) return nullptr;
    return MakeBitmap(im, dibSection);
}

// DIB rows are padded to 4 bytes: 5 pixels of 8 bits give (40 + 31) / 32 = 2 units, so 8 bytes.
// The product is taken in 64 bits so that wide rows do not overflow.
int DibStride(int width, int bits) {
    return (int)((((int64_t)width * bits + 31) / 32) * 4);
}
// Rows of a device-dependent bitmap are padded to 2 bytes only: the same 5 pixels of 8 bits give
// (40 + 15) / 16 = 3 units, so 6 bytes.
int DdbStride(int width, int bits) {
    return (int)((((int64_t)width * bits + 15) / 16) * 2);
}

// bmBits of a DIB section: its pixels as DIB rows, bottom-up (16-bit rows as 5-5-5).
void RefreshDibBits(Bitmap& b) {
    const PixelBuffer& p = *b.pixels;
    const int stride = DibStride(p.width, b.bitsPixel);
    // Zeroing matters beyond the padding: the 1- and 4-bit cases OR their pixels into the row and
    // need it to start clear.
    b.dibBits.assign((size_t)stride * (size_t)p.height, 0);
    for (int y = 0; y < p.height; ++y) {
        // Buffer row 0 is the top of the picture and goes last: with 10 rows, y = 0 lands in
        // stored row 9.
        uint8_t* row = b.dibBits.data() + (size_t)(p.height - 1 - y) * (size_t)stride;
        for (int x = 0; x < p.width; ++x) {
            uint32_t v = p.Read(x, y);
            switch (b.bitsPixel) {
            case 1:
                // The leftmost pixel is the highest bit: x = 0 goes to bit 7 and x = 7 to bit 0 of
                // the same byte.
                row[x >> 3] |= (uint8_t)((v & 1) << (7 - (x & 7)));
                break;
            case 4:
                // The even pixel takes the high half of the byte and the odd one the low half.
                row[x >> 1] |= (uint8_t)((v & 0xF) << ((x & 1) ? 0 : 4));
                break;
            case 8:
                row[x] = (uint8_t)v;
                break;
            case 16: {
                COLORREF c = p.ToColor(v);
                // Each channel loses its low three bits: pure red, 255, becomes 31 << 10 = 0x7C00,
                // stored low byte first as 00 7C.
                uint16_t w = (uint16_t)(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) |
                                        (GetBValue(c) >> 3));
                row[2 * x] = (uint8_t)w;
                row[2 * x + 1] = (uint8_t)(w >> 8);
                break;
            }
            default: {
                const int bytes = b.bitsPixel / 8;
                for (int i = 0; i < bytes; ++i)
                    row[bytes * x + i] = (uint8_t)(v >> (8 * i));
            }
            }
        }
    }
}

// Buffers that share one palette object match at once; otherwise the 256 colours are compared and
// peFlags is ignored. Only meaningful when both buffers are 8-bit.
bool SamePalette(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.palette == b.palette) return true;
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY &x = (*a.palette)[i], &y = (*b.palette)[i];
        if (x.peRed != y.peRed || x.peGreen != y.peGreen || x.peBlue != y.peBlue) return false;
    }
    return true;
}

// Native values of one buffer's format from colours; nearest palette entries are remembered,
// since a search costs 256 steps.
struct ColorWriter {
    explicit ColorWriter(const PixelBuffer& p) : buffer(p) {}
    uint32_t operator()(COLORREF c) {
        if (buffer.bpp != 8) return buffer.FromColor(c);
        auto it = nearest.find(c);
        if (it != nearest.end()) return it->second;
        uint32_t v = buffer.FromColor(c);
        nearest.emplace(c, v);
        return v;
    }
    // Held by reference, so the buffer must outlive the writer. Its palette must not change
    // meanwhile either, or the remembered indices would be stale.
    const PixelBuffer& buffer;
    std::unordered_map<COLORREF, uint32_t> nearest;
};

// Copies the source rectangle (sx, sy, sw, sh) onto the destination rectangle (x, y, w, h),
// nearest-neighbour when the sizes differ. Only destination pixels inside the destination
// buffer and clip rectangle whose source pixel lies inside the source buffer are written.
void Transfer(Dc& dst, int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh) {
    PixelBuffer& to = *dst.target;
    const PixelBuffer& from = *src.target;
    // The bounds are worked out in 64 bits, because x + w may exceed an int when a caller passes
    // large coordinates.
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>((int64_t)x + w, to.width);
    int64_t bottom = std::min<int64_t>((int64_t)y + h, to.height);
    if (dst.hasClip) {
        left = std::max<int64_t>(left, dst.clip.left);
        top = std::max<int64_t>(top, dst.clip.top);
        right = std::min<int64_t>(right, dst.clip.right);
        bottom = std::min<int64_t>(bottom, dst.clip.bottom);
    }
    if (left >= right || top >= bottom) return;

    // Equal formats are copied without conversion. For 8-bit buffers that also needs equal
    // palettes, since one index could otherwise mean two colours.
    const bool raw = to.bpp == from.bpp && (to.bpp != 8 || SamePalette(to, from));
    ColorWriter convert(to);
    // Gathered first, so that a copy within one buffer reads no pixel it has already written.
    const size_t cols = (size_t)(right - left);
    // The -1 marks pixels with no source. The elements are 64 bits wide so that the mark cannot
    // clash with any 32-bit pixel value.
    std::vector<int64_t> values(cols * (size_t)(bottom - top), -1);
    for (int64_t dy = top; dy < bottom; ++dy) {
        // Maps the centre of the destination pixel, doubled to stay in whole numbers. Stretching 2
        // rows to 4 gives 2/8, 6/8, 10/8 and 14/8, so source rows 0, 0, 1, 1; shrinking 4 to 2
        // picks rows 1 and 3. With equal heights each row maps to itself.
        const int64_t srcY = sy + ((2 * (dy - y) + 1) * sh) / (2 * (int64_t)h);
        if (srcY < 0 || srcY >= from.height) continue;
        for (int64_t dx = left; dx < right; ++dx) {
            const int64_t srcX = sx + ((2 * (dx - x) + 1) * sw) / (2 * (int64_t)w);
            if (srcX < 0 || srcX >= from.width) continue;
            uint32_t v = from.Read((int)srcX, (int)srcY);
            values[(size_t)(dy - top) * cols + (size_t)(dx - left)] =
                raw ? v : convert(from.ToColor(v));
        }
    }
    for (int64_t dy = top; dy < bottom; ++dy)
        for (int64_t dx = left; dx < right; ++dx) {
            int64_t v = values[(size_t)(dy - top) * cols + (size_t)(dx - left)];
            if (v >= 0) to.Write((int)dx, (int)dy, (uint32_t)v);
        }
}

// Shared body of BitBlt and StretchBlt. The order of the tests decides the outcome: a target
// without pixels succeeds before the source's pixels are asked for, but only after both handles
// were found.
BOOL Blit(const char* call, HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw,
          int sh, DWORD rop) {
    long long r;
    if (Failing(call, &r)) return FALSE;
    if (rop != SRCCOPY) Fatal("%s: raster operation %#x is not modelled (SRCCOPY only)", call, rop);
    Dc* to = FindDc(dst);
    Dc* from = FindDc(src);
    if (!to || !from) return FALSE;
    if (w < 0 || h < 0 || sw < 0 || sh < 0)
        Fatal("%s: negative extents (mirroring) are not modelled", call);
    if (!to->target) return TRUE; // a paint DC: the journal line is all there is
    if (!from->target)
        Fatal("%s from %s: no pixels are modelled for the source", call, HandleName(src).c_str());
    // A source extent of 0 would otherwise map every destination pixel to the source origin and
    // smear one pixel over the rectangle.
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
    Transfer(*to, x, y, w, h, *from, sx, sy, sw, sh);
    return TRUE;
}

// The brush selected into a device context (the white stock brush until one is selected).
HGDIOBJ& SelectedBrush(const Dc* d) {
    // The returned reference points into the map, so SelectObject can replace the brush through
    // it. DeleteDC removes the entry under the same key.
    auto key = std::make_pair(d, d->serial);
    auto it = B().brushes.find(key);
    if (it == B().brushes.end()) it = B().brushes.emplace(key, GetStockObject(WHITE_BRUSH)).first;
    return it->second;
}

// ---- CreateDIBitmap ----

std::string HeaderLabel(const BITMAPINFOHEADER* h) {
    if (!h) return "0";
    char buf[96];
    snprintf(buf, sizeof buf, "{%d, %d, %u, %u, %u}", h->biWidth, h->biHeight, h->biBitCount,
             h->biCompression, h->biSizeImage);
    return buf;
}

// The layout of the DIB rows CreateDIBitmap reads.
struct DibSource {
    const BITMAPINFO* info;
    const uint8_t* bits;
    int width, rows, bitCount;
    bool topDown;
    int64_t stride;
    int64_t available; // bytes that may be read
    uint32_t colorCount;

    // Colour of a pixel counted from the top left, whichever way the rows are stored. Pixels past
    // the readable bytes and indices past the colour table come out black.
    COLORREF ColorAt(int x, int y) const {
        const int64_t row = (topDown ? y : rows - 1 - y) * stride;
        // For 4-bit rows x = 3 gives 12 / 8 = byte 1, whose low half is the pixel.
        const int64_t at = row + ((int64_t)x * bitCount) / 8;
        const int64_t bytes = bitCount < 8 ? 1 : bitCount / 8;
        if (at + bytes > available) return RGB(0, 0, 0);
        const uint8_t* p = bits + at;
        switch (bitCount) {
        case 1:
        case 4:
        case 8: {
            uint32_t i = bitCount == 8   ? p[0]
                         : bitCount == 4 ? (uint32_t)((p[0] >> ((x & 1) ? 0 : 4)) & 0xF)
                                         : (uint32_t)((p[0] >> (7 - (x & 7))) & 1);
            if (i >= colorCount) return RGB(0, 0, 0);
            const RGBQUAD& q = info->bmiColors[i];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        case 16: {
            uint32_t v = (uint32_t)p[0] | ((uint32_t)p[1] << 8);
            // Channels are shifted up without filling the low bits, so a full 31 becomes 248, not
            // 255.
            return RGB(((v >> 10) & 0x1F) << 3, ((v >> 5) & 0x1F) << 3, (v & 0x1F) << 3);
        }
        default:
            // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
            return RGB(p[2], p[1], p[0]);
        }
    }
};

// Checks the DIB that initialises the bitmap; false when Windows would refuse it.
bool DescribeDib(const BITMAPINFOHEADER* header, const BITMAPINFO* info, const void* bits,
                 DibSource* out) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize == 12) Fatal("CreateDIBitmap: BITMAPCOREHEADER is not modelled");
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1) return false;
    if (h.biWidth != header->biWidth || h.biHeight != header->biHeight)
        Fatal("CreateDIBitmap: initialising bits of another size than the bitmap is not modelled");
    const int bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) return false;
    if (h.biCompression != BI_RGB)
        Fatal("CreateDIBitmap: compression %u is not modelled (BI_RGB only)", h.biCompression);
    uint32_t colors = 0;
    if (bc <= 8) {
        // A table may be shorter than the depth allows but not longer; 0 means full size, so 16
        // colours at 4 bits.
        if (h.biClrUsed > (1u << bc)) return false;
        colors = h.biClrUsed ? h.biClrUsed : (1u << bc);
    }
    out->info = info;
    out->bits = static_cast<const uint8_t*>(bits);
    out->width = h.biWidth;
    // Negating cannot overflow: CreateDIBitmap has already bounded the height in its header, and
    // the two heights were found equal above.
    out->rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out->bitCount = bc;
    out->topDown = h.biHeight < 0;
    out->stride = DibStride(h.biWidth, bc);
    out->colorCount = colors;
    const int64_t needed = out->stride * out->rows;
    out->available = needed;
    // For 5x10 pixels of 24 bits a row takes 16 bytes and 160 are needed. If biSizeImage says 100,
    // only the first six stored rows and one pixel of the seventh are read; in a bottom-up DIB the
    // black rows are then at the top.
    if (h.biSizeImage != 0 && h.biSizeImage < needed) {
        // Windows would read past the caller's buffer; here the missing rows stay black.
        out->available = h.biSizeImage;
        Record("host: CreateDIBitmap: the rows need %lld bytes, biSizeImage gives %u",
               (long long)needed, h.biSizeImage);
    }
    return true;
}

} // namespace

// The bitmap's link counts only if that context still exists, is a memory one and names this
// bitmap in return. This guards against a link left behind by a context that is gone.
bool BitmapIsSelected(const Object* bitmap) {
    Guard g(Lock());
    auto* b = dynamic_cast<const Bitmap*>(bitmap);
    if (!b || b->stock || !b->selectedInto) return false;
    Dc* d = FindDc(b->selectedInto);
    return d && d->type == Dc::Type::Memory &&
           d->bitmap == static_cast<const void*>(static_cast<const Object*>(b));
}

void AddBitmapResource(const std::string& name, const std::vector<uint8_t>& data) {
    Guard g(Lock());
    // The empty path makes ResourceData use the bytes. An entry of the same name is replaced, and
    // to register an integer id the name must be written as "#5".
    B().resources[Upper(name)] = Resource{"", data};
}

void RemoveBitmapResource(const std::string& name) {
    Guard g(Lock());
    B().resources.erase(Upper(name));
}

} // namespace host

using namespace host;

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    Guard g(Lock());
    Record("LoadImageA(%s, %s, %u, %d, %d, %#x)", HandleName(instance).c_str(),
           NameLabel(name).c_str(), type, cx, cy, flags);
    if (type != IMAGE_BITMAP)
        Fatal("LoadImageA: image type %u is not modelled (bitmaps only)", type);
    if (flags & ~(UINT)(LR_LOADFROMFILE | LR_CREATEDIBSECTION))
        Fatal("LoadImageA: flags %#x are not modelled",
              flags & ~(UINT)(LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (cx != 0 || cy != 0) Fatal("LoadImageA: scaling to %dx%d is not modelled", cx, cy);
    long long r;
    if (Failing("LoadImageA", &r)) return nullptr;
    const bool dib = (flags & LR_CREATEDIBSECTION) != 0;
    if (!(flags & LR_LOADFROMFILE))
        return AsHbitmap(LoadResourceBitmap(instance, name, "LoadImageA", dib));
    std::vector<uint8_t> data;
    BmpImage im;
    // A file load needs a real string, so null and integer names fail before the path is opened.
    if (!name || IS_INTRESOURCE(name) || !ReadWholeFile(name, &data) || !ParsePicture(data, &im))
        return nullptr;
    return AsHbitmap(MakeBitmap(im, dib));
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    Guard g(Lock());
    Record("LoadBitmapA(%s, %s)", HandleName(instance).c_str(), NameLabel(name).c_str());
    long long r;
    if (Failing("LoadBitmapA", &r)) return nullptr;
    return AsHbitmap(LoadResourceBitmap(instance, name, "LoadBitmapA", false));
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
    Guard g(Lock());
    Record("GetObjectA(%s, %d)", HandleName(object).c_str(), size);
    long long r = 0;
    // r starts at 0 because it is returned here as the call's result.
    if (Failing("GetObjectA", &r)) return (int)r;
    Object* o = Find(object);
    if (!o) return 0;
    Bitmap* b = dynamic_cast<Bitmap*>(o);
    if (!b) {
        if (o->kind == Kind::Brush || o->kind == Kind::Palette || o->kind == Kind::Region)
            Fatal("GetObjectA on a %s is not modelled (bitmaps only)", KindName(o->kind));
        return 0;
    }
    // A null buffer only asks for the size needed.
    if (!buffer) return (int)sizeof(BITMAP);
    if (size < (int)sizeof(BITMAP)) return 0;
    const PixelBuffer& p = *b->pixels;
    BITMAP bm = {};
    bm.bmType = 0;
    bm.bmWidth = p.width;
    bm.bmHeight = p.height;
    bm.bmWidthBytes =
        b->dibSection ? DibStride(p.width, b->bitsPixel) : DdbStride(p.width, b->bitsPixel);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = (WORD)b->bitsPixel;
    if (b->dibSection) {
        // Must run before bmBits is taken, since it fills the row buffer whose address is handed
        // out. The bitmap keeps ownership of that memory.
        RefreshDibBits(*b);
        bm.bmBits = b->dibBits.data();
    }
    memcpy(buffer, &bm, sizeof bm);
    return (int)sizeof(BITMAP);
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
    Guard g(Lock());
    Record("CreateCompatibleDC(%s)", HandleName(dc).c_str());
    long long r;
    if (Failing("CreateCompatibleDC", &r)) return nullptr;
    if (dc && !FindDc(dc)) return nullptr;
    auto* d = new Dc(Dc::Type::Memory);
    Bitmap* stock = StockBitmap();
    d->bitmap = AsHbitmap(stock);
    // Set together with d->bitmap: the handle and the pixels drawn on must belong to the same
    // bitmap.
    d->target = stock->pixels;
    return AsHdc(d);
}

BOOL WINAPI DeleteDC(HDC dc) {
    Guard g(Lock());
    Record("DeleteDC(%s)", HandleName(dc).c_str());
    Dc* d = FindDc(dc);
    if (!d) return FALSE;
    if (d->type != Dc::Type::Memory) {
        Record("host: DeleteDC(%s): a device context that was not created; release it instead",
               HandleName(dc).c_str());
        return FALSE;
    }
    // Unlinks the bitmap without deleting it, so it can be selected into another context.
    if (Bitmap* b = FindBitmap(d->bitmap))
        if (b->selectedInto == d) b->selectedInto = nullptr;
    B().brushes.erase(std::make_pair(static_cast<const Dc*>(d), d->serial));
    delete d;
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    Guard g(Lock());
    Record("SelectObject(%s, %s)", HandleName(dc).c_str(), HandleName(object).c_str());
    long long r = 0;
    if (Failing("SelectObject", &r)) return reinterpret_cast<HGDIOBJ>((intptr_t)r);
    Dc* d = FindDc(dc);
    Object* o = Find(object);
    if (!d || !o) return nullptr;
    switch (o->kind) {
    case Kind::Bitmap: {
        Bitmap* b = FindBitmap(object);
        if (!b) Fatal("SelectObject: a bitmap the bitmap model did not make");
        if (d->type != Dc::Type::Memory) return nullptr; // only memory DCs take bitmaps
        HGDIOBJ previous = d->bitmap;
        // Reselecting the current bitmap must return here, or the next test would refuse it as
        // already selected.
        if (previous == object) return previous;
        if (BitmapIsSelected(b)) return nullptr; // one device context at a time
        // Frees the outgoing bitmap before the new one is linked; otherwise it would keep pointing
        // at a context that no longer holds it.
        if (Bitmap* old = FindBitmap(previous))
            if (old->selectedInto == d) old->selectedInto = nullptr;
        d->bitmap = object;
        d->target = b->pixels;
        if (!b->stock) b->selectedInto = d;
        return previous;
    }
    case Kind::Brush: {
        HGDIOBJ& selected = SelectedBrush(d);
        HGDIOBJ previous = selected;
        selected = object;
        return previous;
    }
    case Kind::Region:
        // For a region the result is SelectClipRgn's integer code in the shape of a handle, not a
        // previous object.
        return reinterpret_cast<HGDIOBJ>((intptr_t)SelectClipRgn(dc, (HRGN)object));
    default:
        return nullptr;
    }
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
    Guard g(Lock());
    Record("GetCurrentObject(%s, %u)", HandleName(dc).c_str(), type);
    Dc* d = FindDc(dc);
    if (!d) return nullptr;
    switch (type) {
    case OBJ_BITMAP:
        if (d->type != Dc::Type::Memory)
            Fatal("GetCurrentObject(OBJ_BITMAP) is modelled for memory device contexts only");
        return d->bitmap;
    case OBJ_BRUSH:
        return SelectedBrush(d);
    default:
        Fatal("GetCurrentObject: object type %u is not modelled", type);
    }
}

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                   DWORD rop) {
    Guard g(Lock());
    Record("BitBlt(%s, %d, %d, %d, %d, %s, %d, %d, %#x)", HandleName(dst).c_str(), x, y, width,
           height, HandleName(src).c_str(), srcX, srcY, rop);
    // Passing the same extents for both sides makes the scaling in Transfer map each pixel one to
    // one.
    return Blit("BitBlt", dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                       int srcWidth, int srcHeight, DWORD rop) {
    Guard g(Lock());
    Record("StretchBlt(%s, %d, %d, %d, %d, %s, %d, %d, %d, %d, %#x)", HandleName(dst).c_str(), x, y,
           width, height, HandleName(src).c_str(), srcX, srcY, srcWidth, srcHeight, rop);
    return Blit("StretchBlt", dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

UINT WINAPI GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
    Guard g(Lock());
    Record("GetDIBColorTable(%s, %u, %u)", HandleName(dc).c_str(), start, count);
    Dc* d = FindDc(dc);
    if (!d || d->type != Dc::Type::Memory || !colors) return 0;
    Bitmap* b = FindBitmap(d->bitmap);
    // Testing start first keeps the subtraction below from wrapping: with 16 colours, start 10 and
    // count 256, n is 6.
    if (!b || !b->dibSection || start >= b->colors.size()) return 0;
    const UINT n = std::min<UINT>(count, (UINT)b->colors.size() - start);
    std::copy(b->colors.begin() + start, b->colors.begin() + start + n, colors);
    return n;
}

HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, LPCVOID bits,
                              const BITMAPINFO* info, UINT usage) {
    Guard g(Lock());
    Record("CreateDIBitmap(%s, %s, %#x, %s, %s, %u)", HandleName(dc).c_str(),
           HeaderLabel(header).c_str(), init, bits ? "bits" : "0", info ? "info" : "0", usage);
    long long r;
    if (Failing("CreateDIBitmap", &r)) return nullptr;
    if (init & ~(DWORD)CBM_INIT) Fatal("CreateDIBitmap: flags %#x are not modelled", init);
    if (usage != DIB_RGB_COLORS) Fatal("CreateDIBitmap: usage %u is not modelled", usage);
    Dc* d = nullptr;
    if (dc && !(d = FindDc(dc))) return nullptr;
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    const int64_t width = header->biWidth;
    // Widened before the sign change, so a height of -2147483648 becomes 2147483648 instead of
    // overflowing, and the limits below can test it.
    const int64_t rows = header->biHeight < 0 ? -(int64_t)header->biHeight : header->biHeight;
    if (width <= 0 || rows == 0 || width > kBmpMaxSide || rows > kBmpMaxSide ||
        width * rows > kBmpMaxPixels)
        return nullptr;
    DibSource source = {};
    // Without CBM_INIT, bits and info are not looked at and no pixels are written.
    if (init & CBM_INIT) {
        if (!bits || !info || !DescribeDib(header, info, bits, &source)) return nullptr;
    }
    // The device's format: the DC's pixels (for a memory DC, its selected bitmap's depth, so a
    // fresh one gives a monochrome bitmap as on Windows), or the screen for no DC or a paint DC.
    int bitsPixel = GetDesktop().bpp;
    std::shared_ptr<std::vector<PALETTEENTRY>> colours;
    if (d && d->target) {
        bitsPixel = d->target->bpp;
        // The palette object is shared, not copied, so a later change to the device's colours also
        // shows in the new bitmap.
        colours = d->target->palette;
        if (d->type == Dc::Type::Memory)
            if (Bitmap* selected = FindBitmap(d->bitmap)) bitsPixel = selected->bitsPixel;
    }
    auto* b = new Bitmap((int)width, (int)rows, bitsPixel, false);
    PixelBuffer& p = *b->pixels;
    if (p.bpp == 8 && colours) p.palette = colours; // indices into the device's colours
    if (init & CBM_INIT) {
        ColorWriter convert(p);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.Write(x, y, convert(source.ColorAt(x, y)));
    }
    return AsHbitmap(b);
}
