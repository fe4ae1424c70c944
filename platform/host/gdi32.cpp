// GDI of the stand-in: screen and window device contexts, device caps, the system palette,
// rectangular regions and clipping, the mix mode, and single pixels on device contexts that
// have pixel memory (the screen, DirectDraw surfaces).
#include "platform/host/core.h"
#include "platform/host/bitmaps.h"
#include "platform/host/hostctl.h"
#include "platform/host/screen.h"

#include <algorithm>

namespace host {
namespace {

typedef std::lock_guard<HostMutex> Guard;

Dc* FindDc(HDC dc) {
    return FindAs<Dc>(dc, Kind::Dc);
}

HDC AsHdc(Dc* d) {
    return reinterpret_cast<HDC>(static_cast<Object*>(d));
}

bool InClip(const Dc& d, int x, int y) {
    return !d.hasClip ||
           (x >= d.clip.left && x < d.clip.right && y >= d.clip.top && y < d.clip.bottom);
}

// The pixel memory a device context draws on; a DC without modelled pixels may not draw.
PixelBuffer& Pixels(Dc& d, const char* call) {
    if (!d.target)
        Fatal("%s on %s: no pixels are modelled for this device context", call,
              HandleName(&d).c_str());
    return *d.target;
}

} // namespace
} // namespace host

using namespace host;

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    Guard g(Lock());
    Record("DeleteObject(%s)", HandleName(object).c_str());
    Object* o = Find(object);
    if (!o) return FALSE;
    switch (o->kind) {
    case Kind::Bitmap:
        if (BitmapIsSelected(o)) return FALSE; // still selected into a DC
        [[fallthrough]];
    case Kind::Region:
    case Kind::Brush:
    case Kind::Palette:
        if (!o->stock) delete o;
        return TRUE;
    default:
        return FALSE;
    }
}

HDC WINAPI GetDC(HWND hwnd) {
    Guard g(Lock());
    Record("GetDC(%s)", HandleName(hwnd).c_str());
    long long r;
    if (Failing("GetDC", &r)) return nullptr;
    if (!hwnd) {
        auto* d = new Dc(Dc::Type::Screen);
        d->target = ScreenMemory();
        return AsHdc(d);
    }
    if (!FindAs<Object>(hwnd, Kind::Window)) return nullptr;
    auto* d = new Dc(Dc::Type::Window);
    d->window = hwnd;
    return AsHdc(d);
}

int WINAPI ReleaseDC(HWND hwnd, HDC dc) {
    Guard g(Lock());
    Record("ReleaseDC(%s, %s)", HandleName(hwnd).c_str(), HandleName(dc).c_str());
    Dc* d = FindDc(dc);
    if (!d || (d->type != Dc::Type::Screen && d->type != Dc::Type::Window) || d->window != hwnd)
        return 0;
    delete d;
    return 1;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    Guard g(Lock());
    Record("GetDeviceCaps(%s, %d)", HandleName(dc).c_str(), index);
    Dc* d = FindDc(dc);
    if (!d) return 0;
    int bpp;
    int planes = 1;
    if (d->type == Dc::Type::Screen || d->type == Dc::Type::Window) {
        bpp = ScreenDepth();
        planes = ScreenPlanes();
    } else {
        bpp = Pixels(*d, "GetDeviceCaps").bpp;
    }
    switch (index) {
    case BITSPIXEL: // bits in each plane
        return bpp / planes;
    case PLANES:
        return planes;
    default:
        Fatal("GetDeviceCaps index %d is not modelled", index);
    }
}

UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
    Guard g(Lock());
    Record("GetSystemPaletteEntries(%s, %u, %u)", HandleName(dc).c_str(), start, count);
    if (!FindDc(dc)) return 0;
    if (!entries) Fatal("GetSystemPaletteEntries without a buffer is not modelled");
    // Only a palette device has a system palette to report.
    if (ScreenDepth() != 8 || start >= 256) return 0;
    UINT n = std::min(count, 256u - start);
    const std::vector<PALETTEENTRY>& sys = SystemPaletteEntries();
    std::copy(sys.begin() + start, sys.begin() + start + n, entries);
    return n;
}

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    Guard g(Lock());
    Record("CreateRectRgn(%d, %d, %d, %d)", left, top, right, bottom);
    long long r;
    if (Failing("CreateRectRgn", &r)) return nullptr;
    RECT rect = {std::min(left, right), std::min(top, bottom), std::max(left, right),
                 std::max(top, bottom)};
    return reinterpret_cast<HRGN>(static_cast<Object*>(new Region(rect)));
}

int WINAPI SelectClipRgn(HDC dc, HRGN region) {
    Guard g(Lock());
    Record("SelectClipRgn(%s, %s)", HandleName(dc).c_str(), HandleName(region).c_str());
    Dc* d = FindDc(dc);
    if (!d) return ERROR;
    if (!region) {
        d->hasClip = false;
        return SIMPLEREGION;
    }
    Region* r = FindAs<Region>(region, Kind::Region);
    if (!r) return ERROR;
    // The device context keeps a copy: the region may be deleted while selected.
    d->hasClip = true;
    d->clip = r->rect;
    return (r->rect.left == r->rect.right || r->rect.top == r->rect.bottom) ? NULLREGION
                                                                            : SIMPLEREGION;
}

int WINAPI SetROP2(HDC dc, int mode) {
    Guard g(Lock());
    Record("SetROP2(%s, %d)", HandleName(dc).c_str(), mode);
    Dc* d = FindDc(dc);
    if (!d || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int old = d->rop2;
    d->rop2 = mode;
    return old;
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
    Guard g(Lock());
    if (Journaling()) Record("SetPixel(%s, %d, %d, %#x)", HandleName(dc).c_str(), x, y, color);
    long long r;
    if (Failing("SetPixel", &r)) return CLR_INVALID;
    Dc* d = FindDc(dc);
    if (!d) return CLR_INVALID;
    PixelBuffer& p = Pixels(*d, "SetPixel");
    if (!p.Contains(x, y) || !InClip(*d, x, y)) return CLR_INVALID;
    p.SetColor(x, y, color);
    return p.GetColor(x, y);
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
    Guard g(Lock());
    if (Journaling()) Record("GetPixel(%s, %d, %d)", HandleName(dc).c_str(), x, y);
    long long r;
    if (Failing("GetPixel", &r)) return CLR_INVALID;
    Dc* d = FindDc(dc);
    if (!d) return CLR_INVALID;
    PixelBuffer& p = Pixels(*d, "GetPixel");
    if (!p.Contains(x, y) || !InClip(*d, x, y)) return CLR_INVALID;
    return p.GetColor(x, y);
}
