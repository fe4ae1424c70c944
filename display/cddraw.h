// The display object: DirectDraw, the display mode, surfaces, presentation and the 8-bit
// palette. One global instance, g_DDraw, constructed before WinMain and destroyed after it.
#pragma once

#include "platform/winapi.h"

class CDDraw {
public:
    CDDraw();
    ~CDDraw();
    CDDraw(const CDDraw&) = delete;
    CDDraw& operator=(const CDDraw&) = delete;

    // Device and mode
    int Init();
    void ReleaseDirectDraw();
    void ChooseMode();
    int ApplyMode();
    void FitWindow();
    void SetClipRect(int left, int top, int right, int bottom);

    // Surfaces, presentation, recovery
    int CreateSurfaces();
    IDirectDrawSurface* CreateOffscreen(int width, int height, int systemMemory);
    void ReleaseSurfaces();
    int CheckCaps();
    int Present();
    int Restore();
    HDC GetBackDC();
    HRESULT ReleaseBackDC(HDC dc);
    DWORD ColorToPixel(IDirectDrawSurface* surface, COLORREF color);
    int ClearBackBuffer(COLORREF color);

    // 8-bit palette
    int BuildPalette(const RGBQUAD* table);
    void ReleasePalette();

    // Fields, in this order.
    IDirectDraw* dd;
    IDirectDrawSurface* primary;
    IDirectDrawSurface* back;
    IDirectDrawClipper* clipper;
    IDirectDrawPalette* palette;
    HRGN clipRegion;
    int bufferCount;
    DWORD coopFlags;
    DWORD coopWindowed;
    DWORD coopFullScreen;
    int ready;
    int modeLocked;
    int paused;
    int waitVBlank;
    int width;
    int height;
    int bpp;
    int clipLeft;
    int clipRight;
    int clipTop;
    int clipBottom;
    int rop2;
};

extern CDDraw g_DDraw;

// What is made on dd but held outside this object (the image slots' surfaces, the 3D object's
// Direct3D interface and device part) must not outlive it: a rebuild in CDDraw::Restore calls
// each owner's release while the old DirectDraw object still exists, the last added first, and
// each owner's reload, in the order they were added, once CDDraw::Init has made the new one.
// Up to four owners, each known by its release function: adding one again does nothing.
// Either function may be none.
void AddSurfaceOwner(void (*release)(), void (*reload)());
void RemoveSurfaceOwner(void (*release)());

// DirectDrawEnumerateA callback of CDDraw::Init; the context is the CDDraw object.
BOOL WINAPI DDEnumCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
