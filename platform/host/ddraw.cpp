// DirectDraw of the stand-in: drivers and their enumeration, the DirectDraw object with its
// cooperative level and display mode, surfaces with pixel memory, flip chains, clippers,
// palettes and lost surfaces; and the screen that the GDI model shares (screen.h).
#include "platform/host/core.h"
#include "platform/host/ddraw_model.h"
#include "platform/host/hostctl.h"
#include "platform/host/monitors_model.h"
#include "platform/host/presenter.h"
#include "platform/host/screen.h"
#include "platform/host/user32_model.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstring>
#include <map>

namespace host {
namespace {

// Models DirectDraw in memory: calls are journalled, checked and answered from one DisplayState,
// and pixels live in PixelBuffers. DirectDrawCreate builds an object from the driver list, and
// that object sets the cooperative level and mode and makes surfaces, palettes and clippers. These
// enter themselves in maps, so a raw interface pointer is looked up before it is used. A mode
// change marks display memory lost, and Restore brings it back in a fitting mode. ScreenMemory
// decides which buffer is on the screen, and Show passes changed areas to the presenter. The
// control functions inspect the state or disturb it on purpose.
struct DirectDrawObject;
struct Surface;
struct Clipper;
struct Palette;

// Mode X takes no part in the comparison; it is kept beside the mode in DisplayState.
bool SameMode(const ScreenMode& a, const ScreenMode& b) {
    return a.width == b.width && a.height == b.height && a.bpp == b.bpp;
}

// Everything the model knows about the display. A reset assigns a fresh one, after which older
// objects may still exist but are no longer found in the lists and maps.
struct DisplayState {
    // The order matters: a driver that is not primary is identified by a GUID derived from its
    // place here.
    std::vector<DisplayDriver> drivers = DefaultDisplayDrivers();
    // Seeds the hardware palette when that is first needed.
    std::vector<PALETTEENTRY> systemPalette = DefaultSystemPalette();
    // Shared by pointer with the 8-bit buffers, so writing new entries into it recolours them
    // without touching a pixel. Made on first use by HardwarePalette.
    std::shared_ptr<std::vector<PALETTEENTRY>> hwPalette;
    bool modeChanged = false; // a program set a mode other than the desktop's
    // Has meaning only while modeChanged is set; otherwise the desktop's own mode counts.
    ScreenMode mode = {0, 0, 0};
    // Set by SetDisplayMode and cleared by the next real mode change. It adds DDSCAPS_MODEX to a
    // primary surface made meanwhile.
    bool modeX = false;
    std::shared_ptr<PixelBuffer> desktop;    // the desktop's memory
    std::shared_ptr<PixelBuffer> modeMemory; // memory of a changed mode (what GDI draws on)
    // Live objects in the order of their creation, not owned: constructors add to it and
    // destructors take themselves out.
    std::vector<DirectDrawObject*> objects;
    // Keyed by the interface pointer a program holds. The maps own nothing; they tell whether an
    // address is a live object.
    std::map<const IDirectDrawSurface*, Surface*> surfaces;
    std::map<const IDirectDrawClipper*, Clipper*> clippers;
    std::map<const IDirectDrawPalette*, Palette*> palettes;
    // The object that has the exclusive level, or null. Its destructor clears it, so it does not
    // dangle.
    DirectDrawObject* exclusive = nullptr;
    // True from TakeDisplay to GiveBackDisplay, while another program is taken to hold the
    // display. It bars the exclusive level and Restore.
    bool taken = false;
    bool restoreFails = false;
};

DisplayState& D() {
    static auto* d = new DisplayState; // never destroyed: product statics release at exit
    return *d;
}

// Functions holding this lock call others that take it again, as CreateSurface does with
// ScreenMemory. HostMutex therefore has to let the same thread enter more than once.
typedef std::lock_guard<HostMutex> Guard;

// An 8-bit buffer points at the shared hardware palette and holds no copy, so later palette
// changes show in it. Other depths carry no palette from here.
std::shared_ptr<PixelBuffer> NewBuffer(int w, int h, int bpp) {
    auto b = std::make_shared<PixelBuffer>(w, h, bpp);
    if (bpp == 8) b->palette = HardwarePalette();
    return b;
}

ScreenMode DesktopMode() {
    const Desktop& d = GetDesktop();
    return ScreenMode{d.width, d.height, d.bpp};
}

// The buffer is kept between calls and replaced when the desktop's size or depth has changed. The
// new one does not take over the old picture; whoever still shares the old buffer keeps it alive.
std::shared_ptr<PixelBuffer> DesktopMemory() {
    DisplayState& d = D();
    ScreenMode m = DesktopMode();
    if (!d.desktop || d.desktop->width != m.width || d.desktop->height != m.height ||
        d.desktop->bpp != m.bpp)
        d.desktop = NewBuffer(m.width, m.height, m.bpp);
    return d.desktop;
}

// Text for the journal, with "0" for a null rectangle. Four numbers of at most 11 characters and
// the punctuation fit well into the buffer.
std::string RectText(const RECT* r) {
    if (!r) return "0";
    char buf[96];
    snprintf(buf, sizeof buf, "{%d, %d, %d, %d}", r->left, r->top, r->right, r->bottom);
    return buf;
}

// The braced form is 38 characters long, which leaves room for the terminator in 48.
std::string GuidText(const GUID& g) {
    char buf[48];
    snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
             g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Drivers that are not the primary display get a GUID from their place in the list.
GUID DriverGuid(size_t index) {
    // The index goes into the low part of the first field and into the last byte. The driver at
    // index 1 gets 0x6F6D0001 and a final 1, so enumeration and DirectDrawCreate agree as long as
    // the list keeps its order.
    GUID g = {0x6F6D0000u + (DWORD)index, 0x4448, 0x5354, {0x80, 0, 0, 0, 0, 0, 0, (BYTE)index}};
    return g;
}

// Right and bottom are exclusive: {0, 0, 640, 480} fits a surface of 640x480, while a right edge
// of 641 does not. Empty and inverted rectangles fail as well.
bool Inside(const RECT& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right &&
           r.top < r.bottom;
}

// Names an address that is not a known object. It prints the pointer's value and does not follow
// it.
std::string Hex(const void* p) {
    char buf[32];
    snprintf(buf, sizeof buf, "%#lx", (unsigned long)(uintptr_t)p);
    return buf;
}

// Declared ahead because member functions written inside DirectDrawObject call them, while their
// own bodies need the finished types.
void LoseAll();
bool SetModeOnly(const ScreenMode& target);
void ChangeMode(const ScreenMode& target);
struct DirectDrawObject;
void FitFocusWindow(DirectDrawObject* o);
void TopmostForTheLevel(DirectDrawObject* o);
void NotTopmostAfterTheLevel(DirectDrawObject* o);

// Where a clipper's window shows its client area on the screen; false once it is gone.
bool WindowClientOnScreen(HWND hwnd, RECT* out) {
    // The window is looked up afresh on each call, since a clipper keeps just a handle and the
    // window may have been destroyed meanwhile.
    user32::Window* w = user32::Live(hwnd);
    if (!w) return false;
    // The client area becomes a rectangle with exclusive ends: an origin of (100, 50) and a size
    // of 320x200 give {100, 50, 420, 250}.
    POINT origin = user32::ClientOrigin(w);
    SIZE size = user32::ClientSize(w);
    *out = RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    return true;
}

// What the screen shows changed (a flip, a blit onto a windowed primary): the presenter in
// force, if any, gets the area [x0, x1) x [y0, y1) of the screen's memory.
void Show(const PixelBuffer& screen, int x0, int y0, int x1, int y1) {
    Presenter* presenter = InstalledPresenter();
    // An empty area is dropped here, so callers may pass what clipping left over without testing
    // it first.
    if (!presenter || x0 >= x1 || y0 >= y1) return;
    ScreenFrame f;
    f.left = x0;
    f.top = y0;
    f.width = x1 - x0;
    f.height = y1 - y0;
    f.bpp = screen.bpp;
    // The pitch is that of the whole screen although the frame may be a small part of it. Rows are
    // reached by stepping the pitch from the first pixel at (x0, y0), not by the frame's width.
    f.pitch = screen.pitch;
    f.bits = screen.At(x0, y0);
    // A palette goes along for 8-bit pixels alone; at other depths the pixel values carry the
    // colour themselves.
    f.palette = screen.bpp == 8 && screen.palette ? screen.palette->data() : nullptr;
    // The record of drawn pixels is passed on only while the buffer still vouches for it;
    // Surface::Lock makes the buffer forget it. The frame borrows the pointers and copies nothing.
    if (screen.drawnKnown) {
        f.drawnKnown = true;
        f.background = screen.background;
        f.drawn = screen.drawn.data();
        f.drawnCount = screen.drawn.size();
    }
    presenter->Present(f);
}

// ---- objects ----

struct Clipper : Object, IDirectDrawClipper {
    // The converted interface pointer is the key, because that is the address a program passes
    // back to SetClipper.
    Clipper() : Object(Kind::Clipper) { D().clippers[this] = this; }
    ~Clipper() override { D().clippers.erase(this); }
    ULONG refs = 1;
    // A plain handle that does not keep the window alive. Blt checks it on each use.
    HWND window = nullptr;

    std::string Name() const { return "clip#" + std::to_string(serial); }
    // Ref and Unref are for surfaces that hold the clipper. They leave no journal entry, unlike
    // the AddRef and Release that a program calls.
    void Ref() { ++refs; }
    void Unref() {
        if (--refs == 0) delete this;
    }

    HRESULT QueryInterface(REFIID, void**) override {
        Fatal("IDirectDrawClipper::QueryInterface is not modelled");
    }
    ULONG AddRef() override {
        Guard g(host::Lock());
        Record("IDirectDrawClipper::AddRef()");
        return ++refs;
    }
    ULONG Release() override {
        Guard g(host::Lock());
        Record("IDirectDrawClipper::Release()");
        // Worked out first, because Unref may delete the object and its counter.
        ULONG left = refs - 1;
        Unref();
        return left;
    }
    HRESULT SetHWnd(DWORD flags, HWND hwnd) override {
        Guard g(host::Lock());
        Record("IDirectDrawClipper::SetHWnd(%#x, %s)", flags, HandleName(hwnd).c_str());
        HRESULT hr;
        if (FailingHr("IDirectDrawClipper::SetHWnd", &hr)) return hr;
        // The handle must belong to a window the host knows; on failure the earlier window stays
        // set.
        if (flags != 0 || !FindAs<Object>(hwnd, Kind::Window)) return DDERR_INVALIDPARAMS;
        window = hwnd;
        return DD_OK;
    }
    // Gives null and DD_OK when no window was set yet.
    HRESULT GetHWnd(HWND* hwnd) override {
        Guard g(host::Lock());
        Record("IDirectDrawClipper::GetHWnd()");
        if (!hwnd) return DDERR_INVALIDPARAMS;
        *hwnd = window;
        return DD_OK;
    }
};

// Holds 256 colours of its own. Changing them reaches the screen only if the palette is set on a
// primary surface, which ShowIfAttached finds out.
struct Palette : Object, IDirectDrawPalette {
    Palette(DWORD f, const PALETTEENTRY* e)
        : Object(Kind::DDPalette), flags(f), entries(e, e + 256) {
        D().palettes[this] = this;
    }
    // The surfaces using a palette hold references to it, so none of them still points here when
    // it is destroyed.
    ~Palette() override { D().palettes.erase(this); }
    ULONG refs = 1;
    DWORD flags;
    std::vector<PALETTEENTRY> entries;

    std::string Name() const { return "ddpal#" + std::to_string(serial); }
    void Ref() { ++refs; }
    void Unref() {
        if (--refs == 0) delete this;
    }
    void ShowIfAttached();

    HRESULT QueryInterface(REFIID, void**) override {
        Fatal("IDirectDrawPalette::QueryInterface is not modelled");
    }
    ULONG AddRef() override {
        Guard g(host::Lock());
        Record("IDirectDrawPalette::AddRef()");
        return ++refs;
    }
    ULONG Release() override {
        Guard g(host::Lock());
        Record("IDirectDrawPalette::Release()");
        ULONG left = refs - 1;
        Unref();
        return left;
    }
    HRESULT GetEntries(DWORD f, DWORD base, DWORD count, LPPALETTEENTRY out) override {
        Guard g(host::Lock());
        Record("IDirectDrawPalette::GetEntries(%#x, %u, %u)", f, base, count);
        // The base is tested first so that 256 - base cannot wrap. Base 250 allows a count of 6
        // and refuses 7; base 256 is valid with a count of 0.
        if (f != 0 || !out || base > 256 || count > 256 - base) return DDERR_INVALIDPARAMS;
        std::copy(entries.begin() + base, entries.begin() + base + count, out);
        return DD_OK;
    }
    HRESULT SetEntries(DWORD f, DWORD base, DWORD count, LPPALETTEENTRY in) override {
        Guard g(host::Lock());
        Record("IDirectDrawPalette::SetEntries(%#x, %u, %u)", f, base, count);
        HRESULT hr;
        if (FailingHr("IDirectDrawPalette::SetEntries", &hr)) return hr;
        if (f != 0 || !in || base > 256 || count > 256 - base) return DDERR_INVALIDPARAMS;
        std::copy(in, in + count, entries.begin() + base);
        // Must follow the copy, since it sends the palette's current entries to the hardware
        // palette.
        ShowIfAttached();
        return DD_OK;
    }
};

// A surface keeps its identity while the pixel memory behind it may change hands: Flip moves the
// buffers along the chain, and the interface pointers, caps and lost flags stay in place. It can
// outlive the DirectDraw object that made it.
struct Surface : Object, IDirectDrawSurface {
    Surface(DirectDrawObject* owner, DWORD c, std::shared_ptr<PixelBuffer> memory);
    ~Surface() override;
    ULONG refs = 1;
    DirectDrawObject* dd; // none once the object that made it was released
    // Copied at creation so that the journal can still name the maker when dd is null.
    unsigned ddSerial;
    DWORD caps;
    // Shared, not exclusively owned: a device context from GetDC draws into the same buffer, and a
    // primary starts out with the screen's memory.
    std::shared_ptr<PixelBuffer> buf;
    ScreenMode madeIn; // display mode at creation
    // Set by a mode change or LoseSurface. The buffer stays allocated, but drawing calls refuse
    // until Restore.
    bool lost = false;
    bool locked = false;
    // The address given out by Lock; Unlock compares against it.
    const void* lockedBits = nullptr;
    Dc* dc = nullptr;                       // the device context handed out by GetDC
    Surface* front = nullptr;               // back buffers: the front of their chain
    std::vector<Surface*> backs;            // a chain's front: its back buffers (one ref each)
    // Remembered at creation and not rotated. FlipToGDISurface turns the chain until this buffer
    // is in front again.
    std::shared_ptr<PixelBuffer> gdiMemory; // a chain's front: the memory GDI draws on
    // Holds one reference while set, as does the palette below.
    Clipper* clipper = nullptr;
    Palette* palette = nullptr;
    bool hasSrcKey = false; // SetColorKey(DDCKEY_SRCBLT)
    // Counts only while hasSrcKey is true, as {0, 0} would also be a valid key.
    DDCOLORKEY srcKey = {0, 0};
    std::vector<Surface*> attached; // z-buffers of AddAttachedSurface (one ref each)
    Surface* attachedTo = nullptr;  // a z-buffer: the surface it is attached to

    std::string Name() const { return "surf#" + std::to_string(serial); }
    void Ref() { ++refs; }
    void Unref() {
        if (--refs == 0) delete this;
    }
    // While this is true somebody holds a way into the pixels, so blits, flips and a further Lock
    // are refused.
    bool Busy() const { return locked || dc != nullptr; }
    int Width() const { return buf->width; }
    int Height() const { return buf->height; }
    // Methods ask this before they touch dd. A true result means that the maker is gone; the use
    // is journalled and the callers answer DDERR_SURFACELOST.
    bool Orphan(const char* call) const {
        if (dd) return false;
        Record("host: %s of released dd#%u used by %s", Name().c_str(), ddSerial, call);
        return true;
    }
    // Looks at the surface and its back buffers. Called on a back buffer it tells of that one
    // alone, since its own list is empty.
    bool ChainLost() const {
        if (lost) return true;
        for (Surface* b : backs)
            if (b->lost) return true;
        return false;
    }
    bool ChainBusy() const {
        if (Busy()) return true;
        for (Surface* b : backs)
            if (b->Busy()) return true;
        return false;
    }
    // Moves the buffers one place forward: with front A and backs B, C the result is front B and
    // backs C, A. With one back buffer this is a plain swap. At least one is needed, and both
    // callers check for that first.
    void Rotate() {
        std::shared_ptr<PixelBuffer> old = buf;
        buf = backs[0]->buf;
        for (size_t i = 0; i + 1 < backs.size(); ++i)
            backs[i]->buf = backs[i + 1]->buf;
        backs.back()->buf = old;
    }
    // 16-bit pixels are laid out as 5-6-5. Depths of 24 and 32 share the same masks, and 8-bit
    // surfaces are flagged as indexed with their masks left at zero.
    void PixelFormat(DDPIXELFORMAT* pf) const {
        memset(pf, 0, sizeof *pf);
        pf->dwSize = sizeof *pf;
        pf->dwFlags = DDPF_RGB;
        pf->dwRGBBitCount = (DWORD)buf->bpp;
        switch (buf->bpp) {
        case 8:
            pf->dwFlags |= DDPF_PALETTEINDEXED8;
            break;
        case 16:
            pf->dwRBitMask = 0xF800;
            pf->dwGBitMask = 0x07E0;
            pf->dwBBitMask = 0x001F;
            break;
        default:
            pf->dwRBitMask = 0xFF0000;
            pf->dwGBitMask = 0x00FF00;
            pf->dwBBitMask = 0x0000FF;
            break;
        }
    }
    // Clears the caller's structure first and flags the fields it fills. Lock builds on it and
    // adds the pointer to the pixels.
    void Describe(DDSURFACEDESC* desc) const {
        memset(desc, 0, sizeof *desc);
        desc->dwSize = sizeof *desc;
        desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = (DWORD)Width();
        desc->dwHeight = (DWORD)Height();
        desc->lPitch = buf->pitch;
        // Reported for a chain's front alone, as back buffers have an empty list.
        if (!backs.empty()) {
            desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
            desc->dwBackBufferCount = (DWORD)backs.size();
        }
        PixelFormat(&desc->ddpfPixelFormat);
        desc->ddsCaps.dwCaps = caps;
    }

    HRESULT QueryInterface(REFIID, void**) override {
        Fatal("IDirectDrawSurface::QueryInterface is not modelled");
    }
    ULONG AddRef() override {
        Guard g(host::Lock());
        Record("IDirectDrawSurface::AddRef()");
        return ++refs;
    }
    ULONG Release() override {
        Guard g(host::Lock());
        Record("IDirectDrawSurface::Release()");
        // The last reference of a back buffer is the one its chain holds. Giving it away would
        // leave the front with a pointer to a deleted surface.
        if (refs == 1 && front)
            Fatal("IDirectDrawSurface::Release: %s is released more often than it was referenced "
                  "(its flip chain still holds it)",
                  Name().c_str());
        ULONG left = refs - 1;
        Unref();
        return left;
    }
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE attachment) override;
    HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE attachment) override;
    HRESULT Blt(LPRECT dest, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags,
                LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect,
                    DWORD trans) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* out) override;
    HRESULT GetDC(HDC* out) override;
    HRESULT ReleaseDC(HDC hdc) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(LPVOID bits) override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) override;
};

// The root of a program's use of DirectDraw. It lists the surfaces it made but does not own them,
// and it may be the display's exclusive object, which allows it to change modes and flip.
struct DirectDrawObject : Object, IDirectDraw {
    // The driver is copied, so a later SetDisplayDrivers does not change what an existing object
    // reports.
    explicit DirectDrawObject(const DisplayDriver& d) : Object(Kind::DirectDraw), driver(d) {
        D().objects.push_back(this);
    }
    ~DirectDrawObject() override {
        DisplayState& s = D();
        if (s.exclusive == this) {
            // Like DirectDraw, the object that changed the mode puts the desktop back.
            if (setMode) ChangeMode(DesktopMode());
            s.exclusive = nullptr;
        }
        // Surfaces live on under their own references. Cutting the link makes Orphan answer for
        // them and keeps their destructors away from this object.
        for (Surface* sf : made)
            sf->dd = nullptr;
        s.objects.erase(std::remove(s.objects.begin(), s.objects.end(), this), s.objects.end());
    }
    ULONG refs = 1;
    DisplayDriver driver;
    // Stays false until SetCooperativeLevel succeeds; until then CreateSurface and CreatePalette
    // refuse.
    bool coopSet = false;
    DWORD coop = 0;
    bool setMode = false;           // this object changed the display mode
    ScreenMode ownMode = {0, 0, 0}; // the mode it set
    HWND focus = nullptr;           // the window of its exclusive full-screen level
    bool madeTopmost = false;       // the level made that window topmost (it was not)
    bool away = false;              // that window lost the foreground: the desktop is back
    std::vector<Surface*> made;     // live surfaces it made
    // Not counted; the surface's destructor clears it, after which a new primary can be made.
    Surface* primary = nullptr;

    std::string Name() const { return "dd#" + std::to_string(serial); }
    bool Exclusive() const { return D().exclusive == this; }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        Guard g(host::Lock());
        Record("IDirectDraw::QueryInterface(%s)", IidName(iid).c_str());
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirectDraw::QueryInterface", &hr)) return hr;
        if (!out) return DDERR_INVALIDPARAMS;
        if (!SameGuid(iid, IID_IDirect3D2))
            Fatal("IDirectDraw::QueryInterface(%s) is not modelled", IidName(iid).c_str());
        // The driver's own flag decides, so a program sees a display without 3D as a plain missing
        // interface.
        if (!driver.direct3D) return E_NOINTERFACE;
        return MakeDirect3D(this, out);
    }
    ULONG AddRef() override {
        Guard g(host::Lock());
        Record("IDirectDraw::AddRef()");
        return ++refs;
    }
    ULONG Release() override {
        Guard g(host::Lock());
        Record("IDirectDraw::Release()");
        ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }

    // Needs no cooperative level, unlike palettes and surfaces.
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) override {
        Guard g(host::Lock());
        Record("IDirectDraw::CreateClipper(%#x)", flags);
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirectDraw::CreateClipper", &hr)) return hr;
        if (!out || flags != 0) return DDERR_INVALIDPARAMS;
        if (outer) return CLASS_E_NOAGGREGATION;
        *out = new Clipper;
        return DD_OK;
    }

    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out,
                          IUnknown* outer) override {
        Guard g(host::Lock());
        Record("IDirectDraw::CreatePalette(%#x)", flags);
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirectDraw::CreatePalette", &hr)) return hr;
        // Unmodelled flags end the run before the ordinary argument checks could hide them behind
        // an error code.
        if (flags & DDPCAPS_4BIT)
            Fatal("IDirectDraw::CreatePalette: 4-bit palettes are not modelled");
        const DWORD known = DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_INITIALIZE;
        if (flags & ~known)
            Fatal("IDirectDraw::CreatePalette: flags %#x are not modelled", flags & ~known);
        // The entries must hold all 256 colours, since the constructor copies that many without a
        // count to go by.
        if (!out || !entries || !(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
        if (outer) return CLASS_E_NOAGGREGATION;
        if (!coopSet) return DDERR_NOCOOPERATIVELEVELSET;
        *out = new Palette(flags, entries);
        return DD_OK;
    }

    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown* outer) override;
    // The z-buffer branch of CreateSurface. It neither locks nor journals, as its caller has done
    // both.
    HRESULT CreateZBuffer(const DDSURFACEDESC& desc, DWORD caps, LPDIRECTDRAWSURFACE* out);

    HRESULT FlipToGDISurface() override {
        Guard g(host::Lock());
        Record("IDirectDraw::FlipToGDISurface()");
        HRESULT hr;
        if (FailingHr("IDirectDraw::FlipToGDISurface", &hr)) return hr;
        if (primary && !primary->backs.empty()) {
            bool rotated = false;
            // Turns the chain until the front shows the memory that GDI draws on. With memories G,
            // B, C and one flip made, the order is B, C, G; two more turns give C, G, B and then
            // G, B, C. The count bounds the loop to one full round.
            for (size_t i = 0; i <= primary->backs.size() && primary->buf != primary->gdiMemory;
                 ++i) {
                primary->Rotate();
                rotated = true;
            }
            // Presents nothing when the GDI memory was in front already, since the picture did not
            // change.
            if (rotated) Show(*primary->buf, 0, 0, primary->Width(), primary->Height());
        }
        return DD_OK;
    }

    HRESULT GetCaps(LPDDCAPS hw, LPDDCAPS hel) override {
        Guard g(host::Lock());
        Record("IDirectDraw::GetCaps(%u, %u)", hw ? hw->dwSize : 0u, hel ? hel->dwSize : 0u);
        HRESULT hr;
        if (FailingHr("IDirectDraw::GetCaps", &hr)) return hr;
        // At least one structure is needed, and the caller must have set its size beforehand. An
        // exact match is required because the whole structure is cleared and written.
        if ((!hw && !hel) || (hw && hw->dwSize != sizeof(DDCAPS)) ||
            (hel && hel->dwSize != sizeof(DDCAPS)))
            return DDERR_INVALIDPARAMS;
        if (hw) {
            memset(hw, 0, sizeof *hw);
            hw->dwSize = sizeof *hw;
            hw->dwCaps = driver.caps;
            hw->ddsOldCaps.dwCaps = driver.surfaceCaps;
            hw->ddsCaps.dwCaps = driver.surfaceCaps;
            // Total and free video memory are the same figure, as the model does not charge
            // surfaces against it.
            hw->dwVidMemTotal = driver.vidMemFree;
            hw->dwVidMemFree = driver.vidMemFree;
        }
        if (hel) {
            memset(hel, 0, sizeof *hel);
            hel->dwSize = sizeof *hel;
            // The emulation layer's abilities are fixed and do not depend on the driver.
            hel->dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH;
            hel->ddsOldCaps.dwCaps = hel->ddsCaps.dwCaps =
                DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY;
        }
        return DD_OK;
    }

    HRESULT RestoreDisplayMode() override {
        Guard g(host::Lock());
        Record("IDirectDraw::RestoreDisplayMode()");
        HRESULT hr;
        if (FailingHr("IDirectDraw::RestoreDisplayMode", &hr)) return hr;
        // Leaves the display alone unless this object changed the mode itself, so one object
        // cannot undo another's mode here.
        if (setMode) {
            ChangeMode(DesktopMode());
            setMode = false;
        }
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
        Guard g(host::Lock());
        Record("IDirectDraw::SetCooperativeLevel(%s, %#x)", HandleName(hwnd).c_str(), flags);
        HRESULT hr;
        if (FailingHr("IDirectDraw::SetCooperativeLevel", &hr)) return hr;
        const DWORD known = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES |
                            DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX |
                            DDSCL_MULTITHREADED | DDSCL_FPUSETUP;
        if (flags & ~known)
            Fatal("IDirectDraw::SetCooperativeLevel: flags %#x are not modelled", flags & ~known);
        bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
        bool normal = (flags & DDSCL_NORMAL) != 0;
        bool full = (flags & DDSCL_FULLSCREEN) != 0;
        // Exactly one of exclusive and normal must be given, and full-screen must go with
        // exclusive. Exclusive alone fails the second test, normal with full-screen fails it too,
        // and neither or both fail the first.
        if (exclusive == normal || exclusive != full) return DDERR_INVALIDPARAMS;
        if ((flags & DDSCL_ALLOWMODEX) && !exclusive) return DDERR_INVALIDPARAMS;
        if (hwnd && !FindAs<Object>(hwnd, Kind::Window)) return DDERR_INVALIDPARAMS;
        DisplayState& s = D();
        if (exclusive) {
            if (!hwnd) return DDERR_INVALIDPARAMS;
            if (s.taken) return DDERR_EXCLUSIVEMODEALREADYSET;
            // Windows keeps the level with the object that has it while any interface of that
            // object lives (a Direct3D interface queried from it holds it); Wine hands it on.
            if (s.exclusive && s.exclusive != this) {
                if (CurrentPlatform() == Platform::Windows) return DDERR_EXCLUSIVEMODEALREADYSET;
                // On the platform that hands the level on, the previous holder loses its focus
                // window, so later changes no longer act on that window through it.
                s.exclusive->focus = nullptr;
            }
            s.exclusive = this;
            focus = hwnd;
            // Reads the focus member, so the window has to be stored first.
            TopmostForTheLevel(this);
        } else if (s.exclusive == this) {
            if (setMode) ChangeMode(DesktopMode());
            setMode = false;
            s.exclusive = nullptr;
            // Needs the focus window to undo its topmost style, so the focus is cleared after it.
            NotTopmostAfterTheLevel(this);
            focus = nullptr;
        }
        // Recorded once every check has passed; a refused call leaves the earlier level in place.
        // SetDisplayMode reads the Mode X permission from here.
        coop = flags;
        coopSet = true;
        return DD_OK;
    }

    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override {
        Guard g(host::Lock());
        Record("IDirectDraw::SetDisplayMode(%u, %u, %u)", width, height, bpp);
        HRESULT hr;
        if (FailingHr("IDirectDraw::SetDisplayMode", &hr)) return hr;
        if (!Exclusive()) return DDERR_NOEXCLUSIVEMODE;
        if ((bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || width == 0 || height == 0 ||
            width > 4096 || height > 4096)
            return DDERR_INVALIDMODE;
        // 320-pixel 8-bit modes are Mode X: only offered to programs that allow it.
        bool modeX = width == 320 && bpp == 8;
        // A request for 320x200 at 8 bits fails here unless the level was set with
        // DDSCL_ALLOWMODEX; the same size at 16 bits is not affected.
        if (modeX && !(coop & DDSCL_ALLOWMODEX)) return DDERR_UNSUPPORTEDMODE;
        ChangeMode(ScreenMode{(int)width, (int)height, (int)bpp});
        // Comes after ChangeMode because a real mode change clears the flag.
        D().modeX = modeX;
        setMode = true;
        // Remembered so that ExclusiveFocusActivation can set the mode again when the window comes
        // back to the foreground.
        ownMode = ScreenMode{(int)width, (int)height, (int)bpp};
        FitFocusWindow(this); // the window covers the new screen
        return DD_OK;
    }

    // Returns at once: the model has no beam to wait for, so a program's loop is not slowed down
    // here.
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override {
        Guard g(host::Lock());
        Record("IDirectDraw::WaitForVerticalBlank(%#x, %s)", flags,
               event ? Hex(event).c_str() : "0");
        HRESULT hr;
        if (FailingHr("IDirectDraw::WaitForVerticalBlank", &hr)) return hr;
        if ((flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) || event)
            Fatal("IDirectDraw::WaitForVerticalBlank(%#x) is not modelled", flags);
        return DD_OK;
    }
};

// ---- lookups and names ----

Surface* FindSurface(const IDirectDrawSurface* p) {
    // The pointer serves as a key and is not followed, so an address that is no surface simply
    // yields null.
    auto& m = D().surfaces;
    auto it = m.find(p);
    return it == m.end() ? nullptr : it->second;
}

Clipper* FindClipper(const IDirectDrawClipper* p) {
    auto& m = D().clippers;
    auto it = m.find(p);
    return it == m.end() ? nullptr : it->second;
}

Palette* FindPalette(const IDirectDrawPalette* p) {
    auto& m = D().palettes;
    auto it = m.find(p);
    return it == m.end() ? nullptr : it->second;
}

// Compares the interface address of each object, since that is what programs hold and it can
// differ from the start of the object.
DirectDrawObject* FindDirectDraw(const void* p) {
    for (DirectDrawObject* o : D().objects)
        if (static_cast<const IDirectDraw*>(o) == p) return o;
    return nullptr;
}

// An address that is no live surface appears as a number in the journal, so a stale pointer can be
// seen there.
std::string SurfName(const IDirectDrawSurface* p) {
    if (!p) return "0";
    Surface* s = FindSurface(p);
    return s ? s->Name() : Hex(p);
}

// Prints the caps, back buffer count and size only when their flags say they were filled in. A
// flipping primary with one back buffer reads {flags 0x21, caps 0x218, backbuffers 1}.
std::string DescText(const DDSURFACEDESC* d) {
    if (!d) return "0";
    std::string out = "{";
    char buf[64];
    snprintf(buf, sizeof buf, "flags %#x", d->dwFlags);
    out += buf;
    if (d->dwFlags & DDSD_CAPS) {
        snprintf(buf, sizeof buf, ", caps %#x", d->ddsCaps.dwCaps);
        out += buf;
    }
    if (d->dwFlags & DDSD_BACKBUFFERCOUNT) {
        snprintf(buf, sizeof buf, ", backbuffers %u", d->dwBackBufferCount);
        out += buf;
    }
    if (d->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) {
        snprintf(buf, sizeof buf, ", %ux%u", d->dwWidth, d->dwHeight);
        out += buf;
    }
    return out + "}";
}

// ---- the display ----

// Display memory goes; system memory stays.
void LoseAll() {
    // Sets the flag and leaves the pixel buffers allocated; Restore clears them when the surface
    // comes back.
    for (auto& entry : D().surfaces)
        if (!(entry.second->caps & DDSCAPS_SYSTEMMEMORY)) entry.second->lost = true;
}

// The mode, without touching the surfaces or telling the windows; false when it was in force
// already.
bool SetModeOnly(const ScreenMode& target) {
    DisplayState& s = D();
    if (SameMode(target, CurrentScreenMode())) return false;
    ScreenMode desktop = DesktopMode();
    // Choosing the desktop's own mode counts as no change, so the display falls back to the
    // desktop's memory.
    s.modeChanged = !SameMode(target, desktop);
    s.mode = target;
    s.modeX = false;
    // A changed mode starts with a new buffer, and going back to the desktop lets it go. Surfaces
    // sharing the old buffer still keep it alive for themselves.
    s.modeMemory = s.modeChanged ? NewBuffer(target.width, target.height, target.bpp) : nullptr;
    return true;
}

// A mode change takes the display memory of every surface away, as it does on real hardware.
// The windows then hear of it, the other monitors having moved with the primary.
void ChangeMode(const ScreenMode& target) {
    if (!SetModeOnly(target)) return;
    // Before the windows are told, so a program that checks its surfaces in the message handler
    // already finds them lost.
    LoseAll();
    DisplayChanged();
}

// The exclusive level puts a visible focus window in front of every other and keeps it there
// (WS_EX_TOPMOST), on Windows and on Wine. Back at the normal level, Wine gives the window its
// extended style back; Windows leaves it topmost, for the program to undo.
void TopmostForTheLevel(DirectDrawObject* o) {
    user32::Window* w = user32::Live(o->focus);
    // A window that was topmost already is left out of madeTopmost, so the program's own choice
    // survives the return to the normal level.
    if (!w || !user32::Visible(w) || (w->exStyle & WS_EX_TOPMOST)) return;
    user32::MakeTopmostInternal(w);
    o->madeTopmost = true;
}

void NotTopmostAfterTheLevel(DirectDrawObject* o) {
    user32::Window* w = user32::Live(o->focus);
    if (w && o->madeTopmost && CurrentPlatform() == Platform::Wine)
        w->exStyle &= ~(DWORD)WS_EX_TOPMOST;
    // Cleared on both platforms: once the level has ended, the window's style is the program's
    // affair.
    o->madeTopmost = false;
}

void FitFocusWindow(DirectDrawObject* o) {
    user32::Window* w = user32::Live(o->focus);
    // A minimised window is left as it is, and nothing is resized while another program holds the
    // display.
    if (!w || w->minimized || D().taken) return;
    ScreenMode m = CurrentScreenMode();
    user32::PlaceInternal(w, RECT{0, 0, m.width, m.height});
}

// ---- Palette ----

void Palette::ShowIfAttached() {
    for (auto& entry : D().surfaces) {
        Surface* s = entry.second;
        // Writes into the existing vector and does not replace it, because the 8-bit buffers hold
        // the pointer. The search covers all known surfaces, as one palette may be set on several.
        if (s->palette == this && (s->caps & DDSCAPS_PRIMARYSURFACE)) *HardwarePalette() = entries;
    }
}

// ---- Surface ----

Surface::Surface(DirectDrawObject* owner, DWORD c, std::shared_ptr<PixelBuffer> memory)
    : Object(Kind::Surface), dd(owner), ddSerial(owner->serial), caps(c), buf(std::move(memory)),
      madeIn(CurrentScreenMode()) {
    // The map makes the surface findable by its interface pointer; the owner's list lets a dying
    // owner cut the link back to itself.
    D().surfaces[this] = this;
    owner->made.push_back(this);
}

Surface::~Surface() {
    if (dc) dc->owner = nullptr; // the device context outlives its surface: a leak to be seen
    // The back link is cleared before the reference goes, because a z-buffer the program still
    // holds lives on and may then be attached elsewhere. The back buffers below are let go in the
    // same way.
    for (Surface* z : attached) {
        z->attachedTo = nullptr;
        z->Unref();
    }
    for (Surface* b : backs) {
        b->front = nullptr;
        b->Unref();
    }
    if (clipper) clipper->Unref();
    if (palette) palette->Unref();
    // Skipped when the maker went first; otherwise its list and its primary pointer would keep an
    // address that is about to die.
    if (dd) {
        dd->made.erase(std::remove(dd->made.begin(), dd->made.end(), this), dd->made.end());
        if (dd->primary == this) dd->primary = nullptr;
    }
    D().surfaces.erase(this);
}

// Only z-buffers are attached, each to one surface at a time; the attachment holds its own
// reference. A surface takes a second z-buffer as Wine's DirectDraw does.
HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE iface) {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::AddAttachedSurface(%s)", SurfName(iface).c_str());
    if (Orphan("IDirectDrawSurface::AddAttachedSurface")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::AddAttachedSurface", &hr)) return hr;
    if (!iface) return DDERR_INVALIDPARAMS;
    Surface* z = FindSurface(iface);
    if (!z) return DDERR_INVALIDOBJECT;
    if (z == this) return DDERR_CANNOTATTACHSURFACE;
    if (!(z->caps & DDSCAPS_ZBUFFER))
        Fatal("IDirectDrawSurface::AddAttachedSurface of %s, no z-buffer, is not modelled",
              z->Name().c_str());
    if (lost || z->lost) return DDERR_SURFACELOST;
    // The z-buffer must match the surface exactly in size. Depth is not compared.
    if (z->Width() != Width() || z->Height() != Height()) return DDERR_CANNOTATTACHSURFACE;
    if (z->attachedTo) return DDERR_SURFACEALREADYATTACHED;
    // This reference belongs to the attachment and is given back by DeleteAttachedSurface or by
    // the destructor.
    z->Ref();
    z->attachedTo = this;
    attached.push_back(z);
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE iface) {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::DeleteAttachedSurface(%#x, %s)", flags, SurfName(iface).c_str());
    if (Orphan("IDirectDrawSurface::DeleteAttachedSurface")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::DeleteAttachedSurface", &hr)) return hr;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    // Entries leave the attached list before their references are dropped, so the list holds no
    // surface that may already be deleted.
    std::vector<Surface*> gone;
    if (!iface) {
        gone.swap(attached); // none given: every attachment
    } else {
        Surface* z = FindSurface(iface);
        if (!z) return DDERR_INVALIDOBJECT;
        auto it = std::find(attached.begin(), attached.end(), z);
        if (it == attached.end()) return DDERR_SURFACENOTATTACHED;
        attached.erase(it);
        gone.push_back(z);
    }
    for (Surface* z : gone) {
        z->attachedTo = nullptr;
        z->Unref();
    }
    return DD_OK;
}

// Fills or stretches into the destination after checking state, then rectangles, then what the
// flags need. A clipper narrows the area written, but scaling is still worked out from the full
// rectangles.
HRESULT Surface::Blt(LPRECT dest, LPDIRECTDRAWSURFACE srcIface, LPRECT srcRect, DWORD flags,
                     LPDDBLTFX fx) {
    Guard g(host::Lock());
    // The text is put together only when a journal is kept, which spares the work on a call made
    // many times a frame.
    if (Journaling()) {
        std::string fxText = "0";
        if (fx) {
            char buf[32];
            snprintf(buf, sizeof buf, "{fill %#x}", fx->dwFillColor);
            fxText = (flags & DDBLT_COLORFILL) ? buf : "fx";
        }
        Record("IDirectDrawSurface::Blt(%s, %s, %s, %#x, %s)", RectText(dest).c_str(),
               SurfName(srcIface).c_str(), RectText(srcRect).c_str(), flags, fxText.c_str());
    }
    if (Orphan("IDirectDrawSurface::Blt")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::Blt", &hr)) return hr;
    const DWORD known = DDBLT_WAIT | DDBLT_COLORFILL;
    if (flags & ~known)
        Fatal("IDirectDrawSurface::Blt: flags %#x are not modelled", flags & ~known);
    Surface* src = nullptr;
    if (srcIface) {
        src = FindSurface(srcIface);
        if (!src) return DDERR_INVALIDOBJECT;
        if (src->Orphan("IDirectDrawSurface::Blt")) return DDERR_SURFACELOST;
    }
    if (lost || (src && src->lost)) return DDERR_SURFACELOST;
    // A locked surface or one with a device context out, whether source or destination, is refused
    // even with DDBLT_WAIT, as no other party would free it during the call.
    if (Busy() || (src && src->Busy())) return DDERR_SURFACEBUSY;

    RECT dr = dest ? *dest : RECT{0, 0, Width(), Height()};
    // Empty and inverted rectangles are refused, so there is no mirroring and the scaling below
    // does not divide by zero.
    if (dr.left >= dr.right || dr.top >= dr.bottom) return DDERR_INVALIDRECT;
    RECT clip = {0, 0, Width(), Height()};
    if (clipper) {
        // The clipper lets through what lies in its window's client area on the screen.
        RECT client;
        // A clipper without a window, or with a window that has gone, has nothing to let through,
        // so the blit fails instead of drawing unclipped.
        if (!clipper->window || !WindowClientOnScreen(clipper->window, &client))
            return DDERR_NOCLIPLIST;
        // On a 640x480 primary, a client area from 600 to 700 across leaves 600 to 640.
        clip.left = std::max(clip.left, client.left);
        clip.top = std::max(clip.top, client.top);
        clip.right = std::min(clip.right, client.right);
        clip.bottom = std::min(clip.bottom, client.bottom);
    } else if (!Inside(dr, Width(), Height())) {
        return DDERR_INVALIDRECT;
    }
    // With a clipper these may end up empty; the copy loops then do nothing, and Show ignores such
    // an area.
    int x0 = std::max(dr.left, clip.left), x1 = std::min(dr.right, clip.right);
    int y0 = std::max(dr.top, clip.top), y1 = std::min(dr.bottom, clip.bottom);

    if (flags & DDBLT_COLORFILL) {
        if (!fx || fx->dwSize != sizeof(DDBLTFX) || src) return DDERR_INVALIDPARAMS;
        buf->FillRect(x0, y0, x1, y1, fx->dwFillColor);
        // Writing to the primary is visible at once, so the presenter hears of it. Back buffers
        // stay silent until a Flip.
        if (caps & DDSCAPS_PRIMARYSURFACE) Show(*buf, x0, y0, x1, y1);
        return DD_OK;
    }
    if (!src) return DDERR_INVALIDPARAMS;
    RECT sr = srcRect ? *srcRect : RECT{0, 0, src->Width(), src->Height()};
    if (!Inside(sr, src->Width(), src->Height())) return DDERR_INVALIDRECT;
    if (src->buf->bpp != buf->bpp) return DDERR_INVALIDPIXELFORMAT;

    // Stretch: each destination pixel takes the source pixel its position maps to.
    PixelBuffer copy = src == this ? *buf : PixelBuffer(0, 0, 8);
    // A blit within one surface reads from a copy made beforehand; otherwise pixels already
    // written could be read again as source.
    const PixelBuffer& from = src == this ? copy : *src->buf;
    // Taken from the whole rectangles and not the clipped area, so a half-hidden window shows part
    // of the picture and not a squeezed one.
    long dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    long sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    for (int y = y0; y < y1; ++y) {
        // Whole-number scaling that rounds down. Two source rows onto four give 0, 0, 1, 1; four
        // onto two give 0 and 2, so rows are left out and not blended.
        int sy = (int)(sr.top + (long)(y - dr.top) * sh / dh);
        for (int x = x0; x < x1; ++x) {
            int sx = (int)(sr.left + (long)(x - dr.left) * sw / dw);
            buf->Write(x, y, from.Read(sx, sy));
        }
    }
    if (caps & DDSCAPS_PRIMARYSURFACE) Show(*buf, x0, y0, x1, y1);
    return DD_OK;
}

// A fast copy without stretching or clipping: both rectangles must lie inside their
// surfaces. With DDBLTFAST_SRCCOLORKEY, source pixels inside the source's DDCKEY_SRCBLT range
// are left out; a source without a key is copied whole.
HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE srcIface, LPRECT srcRect,
                         DWORD trans) {
    Guard g(host::Lock());
    if (Journaling())
        Record("IDirectDrawSurface::BltFast(%u, %u, %s, %s, %#x)", x, y, SurfName(srcIface).c_str(),
               RectText(srcRect).c_str(), trans);
    if (Orphan("IDirectDrawSurface::BltFast")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::BltFast", &hr)) return hr;
    const DWORD known = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT;
    if (trans & ~known)
        Fatal("IDirectDrawSurface::BltFast: flags %#x are not modelled", trans & ~known);
    if (!srcIface) return DDERR_INVALIDPARAMS;
    Surface* src = FindSurface(srcIface);
    if (!src) return DDERR_INVALIDOBJECT;
    if (src->Orphan("IDirectDrawSurface::BltFast")) return DDERR_SURFACELOST;
    if (clipper)
        Fatal("IDirectDrawSurface::BltFast onto %s, which has a clipper, is not modelled",
              Name().c_str());
    if (lost || src->lost) return DDERR_SURFACELOST;
    if (Busy() || src->Busy()) return DDERR_SURFACEBUSY;

    RECT sr = srcRect ? *srcRect : RECT{0, 0, src->Width(), src->Height()};
    if (!Inside(sr, src->Width(), src->Height())) return DDERR_INVALIDRECT;
    // Held in 64 bits so that a huge position cannot wrap: x of 0xFFFFFFFF with a width of 1 gives
    // 4294967296 and is refused.
    long long w = sr.right - sr.left, h = sr.bottom - sr.top;
    if ((long long)x + w > Width() || (long long)y + h > Height()) return DDERR_INVALIDRECT;
    if (src->buf->bpp != buf->bpp) return DDERR_INVALIDPIXELFORMAT;

    // A copy within one surface reads the pixels as they were before it (CopyRect's rule).
    bool keyed = (trans & DDBLTFAST_SRCCOLORKEY) && src->hasSrcKey;
    // The key belongs to the source surface, not to this one. The flag without a key leaves keyed
    // false, and the key values then passed are the {0, 0} stored for none.
    buf->CopyRect((int)x, (int)y, *src->buf, sr.left, sr.top, (int)w, (int)h, keyed,
                  src->srcKey.dwColorSpaceLowValue, src->srcKey.dwColorSpaceHighValue);
    return DD_OK;
}

// Shows the next buffer by rotating the chain's memory. The surfaces keep their places, so the
// program goes on drawing to the same back buffer pointer and reaches a different buffer.
HRESULT Surface::Flip(LPDIRECTDRAWSURFACE target, DWORD flags) {
    Guard g(host::Lock());
    if (Journaling()) Record("IDirectDrawSurface::Flip(%s, %#x)", SurfName(target).c_str(), flags);
    if (Orphan("IDirectDrawSurface::Flip")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::Flip", &hr)) return hr;
    if (flags & ~(DWORD)DDFLIP_WAIT)
        Fatal("IDirectDrawSurface::Flip: flags %#x are not modelled", flags & ~(DWORD)DDFLIP_WAIT);
    if (target) Fatal("IDirectDrawSurface::Flip: a target override is not modelled");
    if (backs.empty()) return DDERR_NOTFLIPPABLE;
    if (!dd->Exclusive()) return DDERR_NOEXCLUSIVEMODE;
    // The whole chain is tested, since the rotation hands memory to each of its surfaces. One lost
    // or locked back buffer is enough to refuse.
    if (ChainLost()) return DDERR_SURFACELOST;
    if (ChainBusy()) return DDERR_SURFACEBUSY;
    Rotate();
    Show(*buf, 0, 0, Width(), Height());
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS want, LPDIRECTDRAWSURFACE* out) {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::GetAttachedSurface(%#x)", want ? want->dwCaps : 0u);
    if (out) *out = nullptr;
    if (Orphan("IDirectDrawSurface::GetAttachedSurface")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::GetAttachedSurface", &hr)) return hr;
    if (!want || !out) return DDERR_INVALIDPARAMS;
    // Attached to a front buffer is its first back buffer; to a back buffer, the next one.
    Surface* next = nullptr;
    if (!backs.empty()) {
        next = backs[0];
    } else if (front) {
        auto it = std::find(front->backs.begin(), front->backs.end(), this);
        // The chain closes on itself: with front F and backs B1, B2, asking F gives B1, B1 gives
        // B2 and B2 gives F.
        next = (it + 1 == front->backs.end()) ? front : *(it + 1);
    }
    // Just the neighbour is considered, and it needs all the wanted caps. DDSCAPS_BACKBUFFER is
    // given to the first back buffer alone, so asking that one for a further back buffer finds
    // nothing.
    if (!next || (next->caps & want->dwCaps) != want->dwCaps) return DDERR_NOTFOUND;
    // The caller receives a reference of its own and has to release it; the chain keeps the one it
    // had.
    next->Ref();
    *out = next;
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* out) {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::GetDC()");
    if (out) *out = nullptr;
    if (Orphan("IDirectDrawSurface::GetDC")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::GetDC", &hr)) return hr;
    if (!out) return DDERR_INVALIDPARAMS;
    if (lost) return DDERR_SURFACELOST;
    // Tested before the lock so that a second GetDC gets its own error and not the general busy
    // one.
    if (dc) return DDERR_DCALREADYCREATED;
    if (locked) return DDERR_SURFACEBUSY;
    dc = new Dc(Dc::Type::Surface);
    // The context shares the surface's present buffer. Flip refuses while a context is out, so a
    // flip cannot move that buffer elsewhere in the meantime.
    dc->target = buf;
    // Lets the destructor cut this link if the surface dies before ReleaseDC is called.
    dc->owner = this;
    *out = reinterpret_cast<HDC>(static_cast<Object*>(dc));
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
    Guard g(host::Lock());
    if (Journaling()) Record("IDirectDrawSurface::ReleaseDC(%s)", HandleName(hdc).c_str());
    if (Orphan("IDirectDrawSurface::ReleaseDC")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::ReleaseDC", &hr)) return hr;
    if (!dc) return DDERR_NODC;
    // The handle is the address of the context's Object part, so both sides are compared as Object
    // pointers. A context from another surface is refused and this one stays open.
    if (reinterpret_cast<Object*>(hdc) != static_cast<Object*>(dc)) return DDERR_INVALIDPARAMS;
    delete dc;
    dc = nullptr;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::GetPixelFormat()");
    if (Orphan("IDirectDrawSurface::GetPixelFormat")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::GetPixelFormat", &hr)) return hr;
    // The caller must have set the size, which is tested before the structure is overwritten.
    if (!format || format->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
    PixelFormat(format);
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::GetSurfaceDesc()");
    if (Orphan("IDirectDrawSurface::GetSurfaceDesc")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::GetSurfaceDesc", &hr)) return hr;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    Describe(desc);
    return DD_OK;
}

HRESULT Surface::IsLost() {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::IsLost()");
    if (Orphan("IDirectDrawSurface::IsLost")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::IsLost", &hr)) return hr;
    // Answers for this surface alone; a front does not report a back buffer that was lost singly,
    // although Flip would refuse the chain.
    return lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::Restore() {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::Restore()");
    if (Orphan("IDirectDrawSurface::Restore")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::Restore", &hr)) return hr;
    // A chain that has lost nothing is left untouched, so calling Restore without need does not
    // wipe the picture.
    if (!ChainLost()) return DD_OK;
    DisplayState& s = D();
    if (s.taken || s.restoreFails) return DDERR_WRONGMODE;
    // Display memory comes back only in the mode it was made for.
    ScreenMode now = CurrentScreenMode();
    bool onScreen = (caps & DDSCAPS_PRIMARYSURFACE) || front || !backs.empty();
    // Surfaces of the screen need exactly the mode they were made in, others just the same depth.
    // After a change from 640x480 to 800x600, both at 16 bits, an off-screen 16-bit surface comes
    // back and the primary does not.
    if (onScreen ? !SameMode(now, madeIn) : now.bpp != buf->bpp) return DDERR_WRONGMODE;
    // A chain's front restores the whole chain; the memory comes back, not its contents.
    lost = false;
    buf->Fill(0);
    for (Surface* b : backs) {
        b->lost = false;
        b->buf->Fill(0);
    }
    return DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) {
    Guard g(host::Lock());
    if (Journaling())
        Record("IDirectDrawSurface::Lock(%s, %#x, %s)", RectText(rect).c_str(), flags,
               event ? Hex(event).c_str() : "0");
    if (Orphan("IDirectDrawSurface::Lock")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::Lock", &hr)) return hr;
    const DWORD known = DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_WRITEONLY | DDLOCK_NOSYSLOCK;
    if (flags & ~known)
        Fatal("IDirectDrawSurface::Lock: flags %#x are not modelled", flags & ~known);
    if (event) Fatal("IDirectDrawSurface::Lock: an event is not modelled");
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    if (lost) return DDERR_SURFACELOST;
    // One lock at a time, and none while a device context is out, even when the two would cover
    // different areas.
    if (Busy()) return DDERR_SURFACEBUSY;
    RECT r = rect ? *rect : RECT{0, 0, Width(), Height()};
    if (!Inside(r, Width(), Height())) return DDERR_INVALIDRECT;
    Describe(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // The address of the rectangle's first pixel. At 16 bits with a pitch of 1280, left 10 and top
    // 2 give 2 * 1280 + 10 * 2 = 2580 bytes from the start.
    desc->lpSurface =
        &buf->bits[(size_t)r.top * (size_t)buf->pitch + (size_t)r.left * (size_t)(buf->bpp / 8)];
    locked = true;
    lockedBits = desc->lpSurface;
    buf->ForgetDrawn(); // the program may write anywhere through the pointer
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID bits) {
    Guard g(host::Lock());
    Record("IDirectDrawSurface::Unlock(%s)", bits ? "bits" : "0");
    if (Orphan("IDirectDrawSurface::Unlock")) return DDERR_SURFACELOST;
    // No test for a lost surface here: one that was lost while locked can still be unlocked, which
    // Restore does not do for it.
    if (!locked) return DDERR_NOTLOCKED;
    // Null is accepted and ends the lock. Another address is refused, and the surface stays
    // locked.
    if (bits && bits != lockedBits) return DDERR_INVALIDPARAMS;
    locked = false;
    lockedBits = nullptr;
    return DD_OK;
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER iface) {
    Guard g(host::Lock());
    // Looked up before the journal entry so that the entry can carry the clipper's name, or the
    // bare address if there is none.
    Clipper* c = iface ? FindClipper(iface) : nullptr;
    Record("IDirectDrawSurface::SetClipper(%s)",
           iface ? (c ? c->Name() : Hex(iface)).c_str() : "0");
    if (Orphan("IDirectDrawSurface::SetClipper")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::SetClipper", &hr)) return hr;
    if (iface && !c) return DDERR_INVALIDOBJECT;
    // The new one is referenced before the old one is let go. When both are the same clipper with
    // a single reference left, the other order would delete it in between.
    if (c) c->Ref();
    if (clipper) clipper->Unref();
    clipper = c;
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
    Guard g(host::Lock());
    char keyText[48] = "0";
    if (key)
        snprintf(keyText, sizeof keyText, "{%#x, %#x}", key->dwColorSpaceLowValue,
                 key->dwColorSpaceHighValue);
    Record("IDirectDrawSurface::SetColorKey(%#x, %s)", flags, keyText);
    if (Orphan("IDirectDrawSurface::SetColorKey")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::SetColorKey", &hr)) return hr;
    if (flags != DDCKEY_SRCBLT)
        Fatal("IDirectDrawSurface::SetColorKey: flags %#x are not modelled", flags);
    if (lost) return DDERR_SURFACELOST;
    // A null key takes the key away.
    hasSrcKey = key != nullptr;
    srcKey = key ? *key : DDCOLORKEY{0, 0};
    return DD_OK;
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE iface) {
    Guard g(host::Lock());
    Palette* p = iface ? FindPalette(iface) : nullptr;
    Record("IDirectDrawSurface::SetPalette(%s)",
           iface ? (p ? p->Name() : Hex(iface)).c_str() : "0");
    if (Orphan("IDirectDrawSurface::SetPalette")) return DDERR_SURFACELOST;
    HRESULT hr;
    if (FailingHr("IDirectDrawSurface::SetPalette", &hr)) return hr;
    if (iface && !p) return DDERR_INVALIDOBJECT;
    if (lost) return DDERR_SURFACELOST; // before the format, as Wine answers
    if (buf->bpp != 8) return DDERR_INVALIDPIXELFORMAT;
    // Referenced first for the same reason as in SetClipper: setting the palette that is already
    // set must not delete it.
    if (p) p->Ref();
    if (palette) palette->Unref();
    palette = p;
    // Follows the assignment because ShowIfAttached looks for surfaces whose palette member is
    // this one.
    if (p) p->ShowIfAttached();
    return DD_OK;
}

// ---- DirectDrawObject ----

HRESULT DirectDrawObject::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out,
                                        IUnknown* outer) {
    Guard g(host::Lock());
    Record("IDirectDraw::CreateSurface(%s)", DescText(desc).c_str());
    if (out) *out = nullptr;
    HRESULT hr;
    if (FailingHr("IDirectDraw::CreateSurface", &hr)) return hr;
    // All checks come before the first allocation, so a refused request leaves nothing to clean
    // up.
    if (!desc || !out || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    if (outer) return CLASS_E_NOAGGREGATION;
    const DWORD knownFlags =
        DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_BACKBUFFERCOUNT | DDSD_ZBUFFERBITDEPTH;
    if (desc->dwFlags & ~knownFlags)
        Fatal("IDirectDraw::CreateSurface: description flags %#x are not modelled",
              desc->dwFlags & ~knownFlags);
    // The caps field counts only when its flag is set; whatever else it holds is ignored.
    DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
    const DWORD knownCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                            DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY |
                            DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER;
    if (caps & ~knownCaps)
        Fatal("IDirectDraw::CreateSurface: caps %#x are not modelled", caps & ~knownCaps);
    if (!coopSet) return DDERR_NOCOOPERATIVELEVELSET;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDPARAMS;
    ScreenMode mode = CurrentScreenMode();

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // A primary takes its size from the display mode, so a request that names one is refused.
        if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        if (caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN)) return DDERR_INVALIDPARAMS;
        if (primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        bool flip = (caps & DDSCAPS_FLIP) != 0;
        DWORD count = 0;
        if (flip) {
            // A flipping primary must be asked for as complex and with a back buffer count of 1 to
            // 3; a plain one may have neither.
            if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT))
                return DDERR_INVALIDPARAMS;
            count = desc->dwBackBufferCount;
            if (count < 1 || count > 3) return DDERR_INVALIDPARAMS;
            if (!Exclusive()) return DDERR_NOEXCLUSIVEMODE;
        } else if ((caps & DDSCAPS_COMPLEX) || (desc->dwFlags & DDSD_BACKBUFFERCOUNT)) {
            return DDERR_INVALIDPARAMS;
        }
        // Added by the model and not by the caller: the screen lies in video memory, so a primary
        // can be lost.
        DWORD extra = DDSCAPS_VIDEOMEMORY | (D().modeX ? (DWORD)DDSCAPS_MODEX : 0u);
        auto* f = new Surface(this, caps | extra | (flip ? (DWORD)DDSCAPS_FRONTBUFFER : 0u),
                              ScreenMemory());
        if (flip) {
            // At this point primary is still null, so ScreenMemory gave the memory of the mode or
            // the desktop, which is what GDI draws on. Setting primary earlier would change that
            // answer.
            f->gdiMemory = f->buf;
            // Without the primary flag, drawing to a back buffer does not reach the presenter, and
            // a palette set on it does not reach the hardware.
            DWORD backCaps = (caps & ~(DWORD)DDSCAPS_PRIMARYSURFACE) | extra;
            for (DWORD i = 0; i < count; ++i) {
                auto* b = new Surface(this, backCaps | (i == 0 ? (DWORD)DDSCAPS_BACKBUFFER : 0u),
                                      NewBuffer(mode.width, mode.height, mode.bpp));
                b->front = f;
                // The reference each back buffer is born with passes to the chain. The program
                // gets its own through GetAttachedSurface.
                f->backs.push_back(b);
            }
        }
        // Set once the chain is complete. From then on ScreenMemory follows the front of a chain
        // made by the exclusive object.
        primary = f;
        *out = f;
        return DD_OK;
    }

    if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX))
        Fatal("IDirectDraw::CreateSurface: flip chains other than the primary's are not modelled");
    // Either sign leads to the z-buffer path, which then refuses a request that gives only one of
    // the two.
    if ((caps & DDSCAPS_ZBUFFER) || (desc->dwFlags & DDSD_ZBUFFERBITDEPTH))
        return CreateZBuffer(*desc, caps, out);
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
        return DDERR_INVALIDPARAMS;
    if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > 8192 || desc->dwHeight > 8192)
        return DDERR_INVALIDPARAMS;
    // Video memory is the default, so a surface made without a choice is lost at the next mode
    // change; asking for system memory avoids that.
    if (!(caps & DDSCAPS_SYSTEMMEMORY)) caps |= DDSCAPS_VIDEOMEMORY;
    caps |= DDSCAPS_OFFSCREENPLAIN;
    *out = new Surface(this, caps, NewBuffer((int)desc->dwWidth, (int)desc->dwHeight, mode.bpp));
    return DD_OK;
}

// A z-buffer: its depth in bits is its pixel size; DirectDraw puts it in video memory unless
// system memory is asked for.
HRESULT DirectDrawObject::CreateZBuffer(const DDSURFACEDESC& desc, DWORD caps,
                                        LPDIRECTDRAWSURFACE* out) {
    if (caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE))
        Fatal("IDirectDraw::CreateSurface: a z-buffer with caps %#x is not modelled", caps);
    const DWORD need = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    // Size, caps and depth must all be given; none of them is guessed from the display mode.
    if ((desc.dwFlags & need) != need || !(caps & DDSCAPS_ZBUFFER)) return DDERR_INVALIDPARAMS;
    DWORD depth = desc.dwZBufferBitDepth;
    if (depth != 16 && depth != 24 && depth != 32) return DDERR_INVALIDPARAMS;
    if (desc.dwWidth == 0 || desc.dwHeight == 0 || desc.dwWidth > 8192 || desc.dwHeight > 8192)
        return DDERR_INVALIDPARAMS;
    if (!(caps & DDSCAPS_SYSTEMMEMORY)) caps |= DDSCAPS_VIDEOMEMORY;
    *out = new Surface(this, caps, NewBuffer((int)desc.dwWidth, (int)desc.dwHeight, (int)depth));
    return DD_OK;
}

// A full copy in rows from the top, with pixel (x, y) at y * width + x. Drawing afterwards does
// not alter it, and the palette is copied with it.
Image ToImage(const PixelBuffer& b) {
    Image img;
    img.width = b.width;
    img.height = b.height;
    img.bpp = b.bpp;
    img.pixels.reserve((size_t)b.width * (size_t)b.height);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            img.pixels.push_back(b.Read(x, y));
    if (b.bpp == 8 && b.palette) img.palette = *b.palette;
    return img;
}

// For the control functions, where a dead pointer is a mistake in the calling test and not
// something a program should get an error code for.
Surface* SurfaceOrDie(IDirectDrawSurface* p, const char* what) {
    Surface* s = FindSurface(p);
    if (!s) Fatal("%s: %s is not a live surface", what, Hex(p).c_str());
    return s;
}

// Hooks the display into the reset. The whole state is replaced, which also drops the desktop's
// memory and forgets live objects without deleting them.
const bool registered = [] {
    OnReset([] { D() = DisplayState{}; });
    return true;
}();

} // namespace

// ---- shared with the GDI model ----

int ScreenDepth() {
    return CurrentScreenMode().bpp;
}

int ScreenPlanes() {
    Guard g(host::Lock());
    return D().modeChanged ? 1 : GetDesktop().planes; // DirectDraw's modes are packed pixels
}

std::shared_ptr<PixelBuffer> ScreenMemory() {
    Guard g(host::Lock());
    DisplayState& s = D();
    // Three answers in order: the exclusive object's chain shows its present front buffer, a
    // changed mode has memory of its own, and otherwise the desktop's memory is used. A primary
    // without back buffers needs no case, as it shares one of the latter two.
    if (s.exclusive && s.exclusive->primary && !s.exclusive->primary->backs.empty())
        return s.exclusive->primary->buf;
    if (s.modeChanged) return s.modeMemory;
    return DesktopMemory();
}

// Gives a reference into the display state, so a later SetSystemPalette shows through it.
const std::vector<PALETTEENTRY>& SystemPaletteEntries() {
    return D().systemPalette;
}

// Made on first use from the system palette. Callers write through the pointer and keep the
// vector, because 8-bit buffers already share it.
std::shared_ptr<std::vector<PALETTEENTRY>> HardwarePalette() {
    DisplayState& s = D();
    if (!s.hwPalette) s.hwPalette = std::make_shared<std::vector<PALETTEENTRY>>(s.systemPalette);
    return s.hwPalette;
}

// ---- control API ----

std::vector<DisplayDriver> DefaultDisplayDrivers() {
    DisplayDriver primary;
    primary.description = "Primary Display Driver";
    primary.name = "display";
    // Marks the driver that a null GUID selects in DirectDrawCreate.
    primary.primary = true;
    primary.caps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH;
    primary.surfaceCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_FLIP |
                          DDSCAPS_PRIMARYSURFACE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    return {primary};
}

// Affects later enumerations and creations; objects made before keep their own copy of the driver.
void SetDisplayDrivers(const std::vector<DisplayDriver>& drivers) {
    Guard g(host::Lock());
    D().drivers = drivers;
}

std::vector<PALETTEENTRY> DefaultSystemPalette() {
    // The twenty colours Windows keeps in the system palette.
    static const BYTE low[10][3] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}};
    static const BYTE high[10][3] = {
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    std::vector<PALETTEENTRY> p(256, PALETTEENTRY{0, 0, 0, 0});
    for (int i = 0; i < 10; ++i) {
        p[(size_t)i] = PALETTEENTRY{low[i][0], low[i][1], low[i][2], 0};
        // The twenty colours sit at both ends: the first ten at 0 to 9, the others at 246 to 255.
        // The 236 entries between them stay black.
        p[(size_t)(246 + i)] = PALETTEENTRY{high[i][0], high[i][1], high[i][2], 0};
    }
    return p;
}

void SetSystemPalette(const std::vector<PALETTEENTRY>& entries) {
    Guard g(host::Lock());
    if (entries.size() != 256)
        Fatal("SetSystemPalette: 256 entries expected, %zu given", entries.size());
    // Replaces the seed as well as the palette in force, so existing 8-bit buffers change colour
    // at once.
    D().systemPalette = entries;
    *HardwarePalette() = entries;
}

// The mode in force: the one set by a program, or else the desktop's as the monitor model has it
// now.
ScreenMode CurrentScreenMode() {
    Guard g(host::Lock());
    return D().modeChanged ? D().mode : DesktopMode();
}

COLORREF Image::Color(int x, int y) const {
    uint32_t v = Pixel(x, y);
    switch (bpp) {
    case 8: {
        const PALETTEENTRY& e = palette[v & 0xFF];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    case 16:
        // The 5-6-5 parts are shifted up and their low bits left at zero, so white 0xFFFF reads as
        // 248, 252, 248 and not as 255 throughout.
        return RGB(((v >> 11) & 0x1F) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3);
    default:
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
}

Image ScreenImage() {
    Guard g(host::Lock());
    return ToImage(*ScreenMemory());
}

Image SurfaceImage(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    return ToImage(*SurfaceOrDie(surface, "SurfaceImage")->buf);
}

// Writes straight into the buffer and skips the lost and busy checks. The presenter is not told.
void WriteSurfacePixel(IDirectDrawSurface* surface, int x, int y, uint32_t value) {
    Guard g(host::Lock());
    Surface* s = SurfaceOrDie(surface, "WriteSurfacePixel");
    if (!s->buf->Contains(x, y))
        Fatal("WriteSurfacePixel: (%d, %d) lies outside %s", x, y, s->Name().c_str());
    s->buf->Write(x, y, value);
}

std::string ObjectName(const void* p) {
    Guard g(host::Lock());
    if (!p) return "0";
    // The maps are searched one after another with the pointer as a key only, so the casts do no
    // harm when the object is of another kind. Direct3D names come next, and general handles last.
    if (Surface* s = FindSurface(static_cast<const IDirectDrawSurface*>(p))) return s->Name();
    if (Clipper* c = FindClipper(static_cast<const IDirectDrawClipper*>(p))) return c->Name();
    if (Palette* pal = FindPalette(static_cast<const IDirectDrawPalette*>(p))) return pal->Name();
    if (DirectDrawObject* o = FindDirectDraw(p)) return o->Name();
    std::string d3dName = Direct3DObjectName(p);
    if (!d3dName.empty()) return d3dName;
    return HandleName(p);
}

std::string ExclusiveObject() {
    Guard g(host::Lock());
    return D().exclusive ? D().exclusive->Name() : "0";
}

void LoseSurface(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    // Marks this one surface, whatever memory it lies in; the rest of its chain keeps its state,
    // so a partly lost chain can be set up.
    SurfaceOrDie(surface, "LoseSurface")->lost = true;
}

bool SurfaceLost(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    return SurfaceOrDie(surface, "SurfaceLost")->lost;
}

IDirectDrawPalette* SurfacePalette(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    return SurfaceOrDie(surface, "SurfacePalette")->palette;
}

bool SurfaceSourceKey(IDirectDrawSurface* surface, DDCOLORKEY* key) {
    Guard g(host::Lock());
    Surface* s = SurfaceOrDie(surface, "SurfaceSourceKey");
    // The key can be left out by callers who just want to know whether one is set.
    if (key) *key = s->srcKey;
    return s->hasSrcKey;
}

namespace user32 {

void ExclusiveFocusActivation(Window* w, bool active) {
    DirectDrawObject* o = D().exclusive;
    // Acts only for the focus window of a full-screen exclusive object; other windows come and go
    // without touching the display.
    if (!o || !(o->coop & DDSCL_FULLSCREEN) || Live(o->focus) != w) return;
    bool wine = CurrentPlatform() == Platform::Wine;
    if (!active) {
        // The away flag makes each change count once: a second loss does nothing, and a return
        // without an earlier loss is ignored below.
        if (o->away) return;
        o->away = true;
        // The desktop's mode comes back; Wine sizes the window to it before the display
        // memory goes (a WM_SIZE then still finds the surfaces intact).
        bool changed = o->setMode && SetModeOnly(DesktopMode());
        if (changed && wine) FitFocusWindow(o);
        // Display memory goes even when the mode stays the same, since leaving the full screen is
        // enough to lose it.
        LoseAll();
        if (changed) DisplayChanged();
        // The window is tested again because the messages sent before may have led the program to
        // destroy it.
        if (Alive(w)) MinimizeInternal(w);
        return;
    }
    if (!o->away || D().taken) return; // another program still holds the display
    o->away = false;
    // Uses the mode noted by SetDisplayMode. An object that never set one leaves the display as it
    // is and has just its away flag cleared.
    if (o->setMode) ChangeMode(o->ownMode);
    // Windows restores the window as well; Wine leaves it minimised.
    if (!wine && w->minimized) {
        // Restoring the window runs program code that may release the object. The serial tells
        // whether the exclusive object afterwards is still the same, without touching the old
        // pointer.
        unsigned serial = o->serial;
        RestoreInternal(w, WA_ACTIVE); // the program may rebuild its display meanwhile
        DirectDrawObject* now = D().exclusive;
        if (Alive(w) && now && now->serial == serial) FitFocusWindow(now);
    }
}

} // namespace user32

// Lists what AddAttachedSurface attached and not the back buffers. The pointers come without
// references of their own.
std::vector<IDirectDrawSurface*> AttachedSurfaces(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    Surface* s = SurfaceOrDie(surface, "AttachedSurfaces");
    return std::vector<IDirectDrawSurface*>(s->attached.begin(), s->attached.end());
}

// Includes references held inside the model, by a chain, an attachment or HoldSurface, and not
// just those of the program.
ULONG SurfaceRefs(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    return SurfaceOrDie(surface, "SurfaceRefs")->refs;
}

bool GetSurfaceFacts(const IDirectDrawSurface* surface, SurfaceFacts* out) {
    Guard g(host::Lock());
    Surface* s = FindSurface(surface);
    // An unknown pointer is an ordinary answer here and leaves the caller's structure untouched,
    // unlike in the functions that use SurfaceOrDie.
    if (!s) return false;
    *out = SurfaceFacts{s->caps, s->Width(), s->Height(), s->buf->bpp, s->lost, s->dd};
    return true;
}

// Takes a reference without a journal entry, so the journal keeps to what the program itself
// called.
void HoldSurface(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    SurfaceOrDie(surface, "HoldSurface")->Ref();
}

// Drops are let pass for objects a Reset forgot: a 3D object made before it may go after it.
void DropSurface(IDirectDrawSurface* surface) {
    Guard g(host::Lock());
    if (Surface* s = FindSurface(surface)) s->Unref();
}

void HoldDirectDraw(IDirectDraw* dd) {
    Guard g(host::Lock());
    DirectDrawObject* o = FindDirectDraw(dd);
    // Holding demands a live object, while DropDirectDraw lets an unknown one pass.
    if (!o) Fatal("HoldDirectDraw: %s is no live DirectDraw object", Hex(dd).c_str());
    ++o->refs;
}

void DropDirectDraw(IDirectDraw* dd) {
    Guard g(host::Lock());
    DirectDrawObject* o = FindDirectDraw(dd);
    if (o && --o->refs == 0) delete o;
}

DWORD VideoMemoryFree(const IDirectDraw* dd) {
    Guard g(host::Lock());
    DirectDrawObject* o = FindDirectDraw(dd);
    return o ? o->driver.vidMemFree : 0;
}

void TakeDisplay(ScreenMode mode) {
    Guard g(host::Lock());
    SwitchAway();
    // Set after the program was switched away and before the mode changes, so whatever answers the
    // mode change already finds the display taken.
    D().taken = true;
    ChangeMode(mode);
}

void GiveBackDisplay() {
    Guard g(host::Lock());
    // Cleared first, because activation handling leaves a returning window alone for as long as
    // the display is taken.
    D().taken = false;
    ChangeMode(DesktopMode());
    // The other program ends: the window that was active comes back to the front as it is.
    user32::State& u = user32::U();
    u.foreground = true;
    user32::Window* target = u.lastActive;
    // Only a window that still exists, is not being destroyed and is visible is activated;
    // otherwise the display is free again without an active window.
    if (user32::Alive(target) && !target->destroying && (target->style & WS_VISIBLE))
        user32::Activate(target, WA_ACTIVE);
}

void SetSurfaceRestoreFails(bool fails) {
    Guard g(host::Lock());
    // Stays in force for later Restore calls until it is switched off or a reset comes; surfaces
    // that are not lost still answer DD_OK.
    D().restoreFails = fails;
}

} // namespace host

using namespace host;

HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
    Guard g(host::Lock());
    Record("DirectDrawEnumerateA()");
    HRESULT hr;
    if (FailingHr("DirectDrawEnumerateA", &hr)) return hr;
    if (!callback) return DDERR_INVALIDPARAMS;
    // Works on a copy, so a callback that leads to a change of the driver list does not disturb
    // the loop.
    std::vector<DisplayDriver> drivers = D().drivers;
    for (size_t i = 0; i < drivers.size(); ++i) {
        GUID guid = DriverGuid(i);
        // The callback takes pointers to writable text, so it gets terminated copies that live for
        // that one call.
        std::vector<char> description(drivers[i].description.begin(), drivers[i].description.end());
        std::vector<char> name(drivers[i].name.begin(), drivers[i].name.end());
        description.push_back('\0');
        name.push_back('\0');
        // The primary is announced with a null GUID, the same value that selects it in
        // DirectDrawCreate. A callback that returns zero ends the listing, which still counts as a
        // success.
        if (!callback(drivers[i].primary ? nullptr : &guid, description.data(), name.data(),
                      context))
            break;
    }
    return DD_OK;
}

HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
    Guard g(host::Lock());
    // Small values stand for special choices and are no addresses. They are caught before the
    // journal entry, which reads the GUID through the pointer.
    if (guid && (uintptr_t)guid < 0x10000)
        Fatal("DirectDrawCreate: the special GUID %#lx is not modelled",
              (unsigned long)(uintptr_t)guid);
    Record("DirectDrawCreate(%s)", guid ? GuidText(*guid).c_str() : "0");
    if (out) *out = nullptr;
    HRESULT hr;
    if (FailingHr("DirectDrawCreate", &hr)) return hr;
    if (!out) return DDERR_INVALIDPARAMS;
    if (outer) return CLASS_E_NOAGGREGATION;
    const std::vector<DisplayDriver>& drivers = D().drivers;
    DisplayDriver driver;
    driver.description = driver.name = "display"; // a display without 3D when none is marked
    // Without a GUID the call can go on even if no driver is marked primary, using the plain
    // description set above. With one, a driver must match.
    bool found = !guid;
    for (size_t i = 0; i < drivers.size(); ++i) {
        GUID gi = DriverGuid(i);
        bool match =
            guid ? (!drivers[i].primary && memcmp(&gi, guid, sizeof gi) == 0) : drivers[i].primary;
        if (match) {
            driver = drivers[i];
            found = true;
            break;
        }
    }
    if (!found) return DDERR_INVALIDDIRECTDRAWGUID;
    // The driver decides the outcome: a failing result is returned before an object is made, and a
    // successful one is passed on unchanged below.
    if (FAILED(driver.createResult)) return driver.createResult;
    *out = new DirectDrawObject(driver);
    return driver.createResult;
}
