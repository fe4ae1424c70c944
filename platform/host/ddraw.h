// DirectDraw of the stand-in: drivers, the DirectDraw object, surfaces, clippers, palettes.
// Interfaces are abstract classes with the methods the saver calls; the model in ddraw.cpp
// implements them.
#pragma once

#include "platform/host/win32_types.h"

// Declares the flags, records and abstract interfaces through which calls reach the DirectDraw
// model. A caller creates a driver object, sets its cooperative level, makes surfaces, clippers
// and palettes from it, then attaches these to surfaces and moves pixels with Lock, Blt, BltFast
// or Flip. Records travel by pointer, with flag words telling which members count. The interfaces
// derive from IUnknown, so objects live by reference count, and their calls other than AddRef and
// Release report through an HRESULT.
#define DD_OK ((HRESULT)0)
// A success code: S_FALSE is 1, so SUCCEEDED accepts it and only a comparison with DD_OK tells the
// two apart.
#define DD_FALSE S_FALSE
// Puts a decimal code in the low 16 bits under a fixed upper half. 450 is 0x1C2, so
// DDERR_SURFACELOST becomes 0x887601C2; the top bit is set, which makes the HRESULT negative and
// FAILED true. A code above 0xFFFF would spill into the upper half.
#define HOST_DDERR(code) ((HRESULT)(0x88760000u | (code)))
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
// Has the value of COM's E_NOTIMPL, so it lies outside the 0x8876 range and can't be told from
// that code.
#define DDERR_UNSUPPORTED ((HRESULT)0x80004001)
#define DDERR_INVALIDOBJECT HOST_DDERR(130)
#define DDERR_INVALIDRECT HOST_DDERR(150)
#define DDERR_NOTFOUND HOST_DDERR(255)
#define DDERR_SURFACEBUSY HOST_DDERR(430)
#define DDERR_SURFACELOST HOST_DDERR(450)
#define DDERR_WASSTILLDRAWING HOST_DDERR(540)
#define DDERR_NOEXCLUSIVEMODE HOST_DDERR(225)
#define DDERR_EXCLUSIVEMODEALREADYSET HOST_DDERR(581)
#define DDERR_NOTLOCKED HOST_DDERR(584)
#define DDERR_CANTCREATEDC HOST_DDERR(585)
#define DDERR_NODC HOST_DDERR(586)
#define DDERR_WRONGMODE HOST_DDERR(587)
#define DDERR_NOCLIPLIST HOST_DDERR(205)
#define DDERR_NOPALETTEATTACHED HOST_DDERR(572)
#define DDERR_UNSUPPORTEDMODE HOST_DDERR(590)
#define DDERR_NOCOOPERATIVELEVELSET HOST_DDERR(212)
#define DDERR_INVALIDMODE HOST_DDERR(120)
#define DDERR_INVALIDPIXELFORMAT HOST_DDERR(145)
#define DDERR_INVALIDDIRECTDRAWGUID HOST_DDERR(561)
#define DDERR_PRIMARYSURFACEALREADYEXISTS HOST_DDERR(564)
#define DDERR_NOTFLIPPABLE HOST_DDERR(582)
#define DDERR_NOTPALETTIZED HOST_DDERR(589)
#define DDERR_DCALREADYCREATED HOST_DDERR(620)
#define DDERR_INVALIDCAPS HOST_DDERR(100)
#define DDERR_CANNOTATTACHSURFACE HOST_DDERR(10)
#define DDERR_CANNOTDETACHSURFACE HOST_DDERR(20)
#define DDERR_SURFACEALREADYATTACHED HOST_DDERR(410)
#define DDERR_SURFACENOTATTACHED HOST_DDERR(460)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)

// Cooperative levels
#define DDSCL_FULLSCREEN 0x00000001
#define DDSCL_ALLOWREBOOT 0x00000002
#define DDSCL_NOWINDOWCHANGES 0x00000004
#define DDSCL_NORMAL 0x00000008
// Goes together with DDSCL_FULLSCREEN: the two combine to 0x11.
#define DDSCL_EXCLUSIVE 0x00000010
#define DDSCL_ALLOWMODEX 0x00000040
#define DDSCL_MULTITHREADED 0x00000400
#define DDSCL_FPUSETUP 0x00000800

// Caps
#define DDCAPS_3D 0x00000001
#define DDCAPS_BLT 0x00000040
#define DDCAPS_BLTCOLORFILL 0x04000000
#define DDCAPS_BLTSTRETCH 0x00000200
// DDSCAPS bits describe a surface and DDCAPS bits a driver, and their values overlap: 0x40 is
// DDCAPS_BLT in one set and DDSCAPS_OFFSCREENPLAIN in the other. Test each only against its own
// kind of caps word.
#define DDSCAPS_3D 0x00000001
#define DDSCAPS_BACKBUFFER 0x00000004
#define DDSCAPS_COMPLEX 0x00000008
#define DDSCAPS_FLIP 0x00000010
#define DDSCAPS_FRONTBUFFER 0x00000020
#define DDSCAPS_OFFSCREENPLAIN 0x00000040
#define DDSCAPS_PALETTE 0x00000100
#define DDSCAPS_PRIMARYSURFACE 0x00000200
#define DDSCAPS_SYSTEMMEMORY 0x00000800
#define DDSCAPS_TEXTURE 0x00001000
#define DDSCAPS_3DDEVICE 0x00002000
#define DDSCAPS_VIDEOMEMORY 0x00004000
#define DDSCAPS_ZBUFFER 0x00020000
#define DDSCAPS_MODEX 0x00200000

// Surface description flags
#define DDSD_CAPS 0x00000001
// These bits mark which DDSURFACEDESC members are valid. A request giving caps, height and width
// carries 0x1 + 0x2 + 0x4 = 0x7; a member filled in without its bit counts as not given.
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
#define DDSD_PITCH 0x00000008
#define DDSD_BACKBUFFERCOUNT 0x00000020
#define DDSD_ZBUFFERBITDEPTH 0x00000040
#define DDSD_CKSRCBLT 0x00010000
#define DDSD_PIXELFORMAT 0x00001000
#define DDSD_LPSURFACE 0x00000800

// Pixel format flags
#define DDPF_PALETTEINDEXED8 0x00000020
#define DDPF_RGB 0x00000040

// Blt / BltFast / Flip / Lock
#define DDBLT_COLORFILL 0x00000400
#define DDBLT_KEYSRC 0x00008000
// The wait bit differs by call: 0x01000000 for Blt, 0x10 for BltFast and 1 for Flip and Lock.
// Passing one to another call sets an unrelated flag; DDBLTFAST_WAIT given to Lock reads as
// DDLOCK_READONLY.
#define DDBLT_WAIT 0x01000000
// Zero, so it can't be tested with a bitwise and; it means that neither colour key bit is set.
// DDLOCK_SURFACEMEMORYPTR is zero in the same way.
#define DDBLTFAST_NOCOLORKEY 0x00000000
#define DDBLTFAST_SRCCOLORKEY 0x00000001
#define DDBLTFAST_DESTCOLORKEY 0x00000002
#define DDBLTFAST_WAIT 0x00000010
#define DDFLIP_WAIT 0x00000001
#define DDLOCK_WAIT 0x00000001
#define DDLOCK_SURFACEMEMORYPTR 0x00000000
#define DDLOCK_READONLY 0x00000010
#define DDLOCK_WRITEONLY 0x00000020
#define DDLOCK_NOSYSLOCK 0x00000800
#define DDWAITVB_BLOCKBEGIN 0x00000001
#define DDWAITVB_BLOCKEND 0x00000004

// Colour keys
#define DDCKEY_COLORSPACE 0x00000001
#define DDCKEY_DESTBLT 0x00000002
#define DDCKEY_SRCBLT 0x00000008

// Palettes
#define DDPCAPS_4BIT 0x00000001
#define DDPCAPS_8BIT 0x00000004
#define DDPCAPS_ALLOW256 0x00000040
#define DDPCAPS_INITIALIZE 0x00000008

struct DDSCAPS {
    DWORD dwCaps;
};
typedef DDSCAPS* LPDDSCAPS;

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// An inclusive range of raw pixel values in the surface's own format. A single transparent colour
// has the same number in both members.
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
typedef DDCOLORKEY* LPDDCOLORKEY;

// The masks place each channel within a pixel of dwRGBBitCount bits. In 16-bit 5-6-5 they are
// 0xF800, 0x07E0 and 0x001F; with DDPF_PALETTEINDEXED8 the pixel is a palette index instead.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
typedef DDPIXELFORMAT* LPDDPIXELFORMAT;

// Callers set dwSize to sizeof before passing it. lpSurface is a pointer, so the size depends on
// the build: 108 bytes with 4-byte pointers, more with 8-byte ones.
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // Bytes from one row to the next, which may exceed the width in bytes. Row y starts at
    // lpSurface + y * lPitch, so stepping by width can skew the picture.
    LONG lPitch;
    DWORD dwBackBufferCount;
    // Both names share the same four bytes, so writing one overwrites the other;
    // DDSD_ZBUFFERBITDEPTH in dwFlags selects the depth reading.
    union {
        DWORD dwRefreshRate;
        DWORD dwZBufferBitDepth;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
typedef DDSURFACEDESC* LPDDSURFACEDESC;

// The DirectX 6 capability record: every member is 32 bits wide, 380 bytes in all.
struct DDCAPS_DX6 {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    // VideoMemoryFree in ddraw_model.h returns this figure as GetCaps reports it, so the 3D model
    // and the caller see the same number.
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwNumFourCCCodes;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwAlignStrideAlign;
    DWORD dwRops[8];
    // The one-word caps record; the four-word DDSCAPS2 form sits at the end as ddsCaps.
    DDSCAPS ddsOldCaps;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinLiveVideoStretch;
    DWORD dwMaxLiveVideoStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    DWORD dwSVBCaps;
    DWORD dwSVBCKeyCaps;
    DWORD dwSVBFXCaps;
    DWORD dwSVBRops[8];
    DWORD dwVSBCaps;
    DWORD dwVSBCKeyCaps;
    DWORD dwVSBFXCaps;
    DWORD dwVSBRops[8];
    DWORD dwSSBCaps;
    DWORD dwSSBCKeyCaps;
    DWORD dwSSBFXCaps;
    DWORD dwSSBRops[8];
    DWORD dwMaxVideoPorts;
    DWORD dwCurrVideoPorts;
    DWORD dwSVBCaps2;
    DWORD dwNLVBCaps;
    DWORD dwNLVBCaps2;
    DWORD dwNLVBCKeyCaps;
    DWORD dwNLVBFXCaps;
    DWORD dwNLVBRops[8];
    DDSCAPS2 ddsCaps;
};
// The members come to 95 words of 4 bytes, which gives 380. Adding, dropping or widening one stops
// the build here.
static_assert(sizeof(DDCAPS_DX6) == 380, "DirectX 6 capability record");
typedef DDCAPS_DX6 DDCAPS;
typedef DDCAPS* LPDDCAPS;

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst;
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    // A raw pixel value in the destination's format, used with DDBLT_COLORFILL: a palette index on
    // an 8-bit surface, 0xF800 for red in 5-6-5.
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
typedef DDBLTFX* LPDDBLTFX;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so callers can't delete through an interface pointer and have to go through
    // Release; virtual, so an implementation's own delete runs the full destructor chain.
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct IDirectDrawClipper : IUnknown {
    virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;
    virtual HRESULT GetHWnd(HWND* hwnd) = 0;
};
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;

struct IDirectDrawPalette : IUnknown {
    virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) = 0;
    // Covers entries base to base + count - 1: base 10 with count 236 changes 10 to 245 of a
    // 256-entry palette.
    virtual HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) = 0;
};
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;

// Declared ahead so that the pointer typedef exists before the interface, whose methods take
// pointers to their own type.
struct IDirectDrawSurface;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;

struct IDirectDrawSurface : IUnknown {
    virtual HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE attachment) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE attachment) = 0;
    virtual HRESULT Blt(LPRECT dest, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags,
                        LPDDBLTFX fx) = 0;
    // Takes only a position for the destination, so unlike Blt it can't stretch. Its last argument
    // takes DDBLTFAST bits, not DDBLT ones.
    virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect,
                            DWORD trans) = 0;
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* out) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT IsLost() = 0;
    // Brings back a lost surface's memory but not its picture, so the caller has to draw the
    // contents again.
    virtual HRESULT Restore() = 0;
    // Hands out the pixel address and pitch through desc. They hold only until the matching
    // Unlock, so read them afresh after each Lock.
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(LPVOID surfaceData) = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) = 0;
};

struct IDirectDraw : IUnknown {
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out,
                                  IUnknown* outer) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    // Comes before CreateSurface, and with exclusive access before a full-screen SetDisplayMode.
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
};
typedef IDirectDraw* LPDIRECTDRAW;

// Returning nonzero continues the enumeration and zero ends it. A null guid stands for the primary
// display driver, and DirectDrawCreate accepts it as such.
typedef BOOL(WINAPI* LPDDENUMCALLBACKA)(GUID* guid, LPSTR description, LPSTR name, LPVOID context);

HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer);
HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
