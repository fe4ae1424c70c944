// Surfaces of the display object: the flip chain or the windowed primary with its clipper and
// off-screen back buffer, presentation, recovery of lost surfaces, and services on surfaces
// (back-buffer device context, colour to pixel conversion, colour fill).
#include "display/cddraw.h"

#include "app/diag.h"
#include "app/framework.h"

#include <cstring>

// The records DirectDraw is given carry their 32-bit sizes; those holding pointers only have
// them in a 32-bit build.
static_assert(sizeof(void*) != 4 || sizeof(DDSURFACEDESC) == 108, "the surface description");
static_assert(sizeof(void*) != 4 || sizeof(DDBLTFX) == 100, "the blit effects record");
static_assert(sizeof(DDPIXELFORMAT) == 32, "the pixel format record");

namespace {
struct SurfaceOwner {
    void (*release)();
    void (*reload)();
};
// Plain storage: owners remove themselves during static termination.
SurfaceOwner surfaceOwners[4];
int surfaceOwnerCount = 0;
} // namespace

void AddSurfaceOwner(void (*release)(), void (*reload)()) {
    for (int i = 0; i < surfaceOwnerCount; ++i)
        if (surfaceOwners[i].release == release) return;
    if (surfaceOwnerCount == (int)(sizeof surfaceOwners / sizeof surfaceOwners[0])) return;
    surfaceOwners[surfaceOwnerCount++] = SurfaceOwner{release, reload};
}

void RemoveSurfaceOwner(void (*release)()) {
    for (int i = 0; i < surfaceOwnerCount; ++i) {
        if (surfaceOwners[i].release != release) continue;
        for (int j = i + 1; j < surfaceOwnerCount; ++j)
            surfaceOwners[j - 1] = surfaceOwners[j];
        --surfaceOwnerCount;
        return;
    }
}

int CDDraw::CreateSurfaces() {
    if (!dd) {
        ShowMessage("サーフェイス作成時点でDirectDrawが存在しません");
        return 0;
    }
    DDSURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;

    if (coopFlags & DDSCL_FULLSCREEN) {
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = (DWORD)(bufferCount - 1);
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        if (AppState.use3D) desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
        if (dd->CreateSurface(&desc, &primary, nullptr) != DD_OK) {
            ShowMessage("複合サーフェイスの作成に失敗しました");
            return 0;
        }
        DDSCAPS caps;
        memset(&caps, 0, sizeof caps);
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        if (primary->GetAttachedSurface(&caps, &back) != DD_OK) {
            ShowMessage("バックバッファを取得できません");
            return 0;
        }
        return 1;
    }

    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (dd->CreateSurface(&desc, &primary, nullptr) != DD_OK) {
        ShowMessage("フロントバッファの作成に失敗しました");
        return 0;
    }
    back = CreateOffscreen(width, height, 0);
    if (!back) {
        ShowMessage("オフスクリーンバッファの作成に失敗しました");
        return 0;
    }
    if (dd->CreateClipper(0, &clipper, nullptr) != DD_OK) {
        ShowMessage("クリッパーの作成に失敗しました");
        return 0;
    }
    if (clipper->SetHWnd(0, AppState.hWnd) != DD_OK) {
        ShowMessage("クリッパーの関連付けに失敗しました");
        return 0;
    }
    if (primary->SetClipper(clipper) != DD_OK) {
        ShowMessage("フロントバッファがクリッパーを拒否しました");
        return 0;
    }
    return 1;
}

IDirectDrawSurface* CDDraw::CreateOffscreen(int w, int h, int systemMemory) {
    DDSURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = (DWORD)w;
    desc.dwHeight = (DWORD)h;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (systemMemory) desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    if (AppState.use3D) desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
    IDirectDrawSurface* surface = nullptr;
    if (dd->CreateSurface(&desc, &surface, nullptr) != DD_OK) return nullptr;
    return surface;
}

void CDDraw::ReleaseSurfaces() {
    if (!dd) return;
    if (clipRegion) {
        DeleteObject(clipRegion);
        clipRegion = nullptr;
    }
    if (clipper) {
        clipper->Release();
        clipper = nullptr;
    }
    if (back) {
        back->Release();
        back = nullptr;
    }
    if (primary) {
        primary->Release();
        primary = nullptr;
    }
    if (coopFlags & DDSCL_EXCLUSIVE) dd->RestoreDisplayMode();
    ready = 0;
}

int CDDraw::CheckCaps() {
    if (bpp == 16) {
        DDPIXELFORMAT format;
        memset(&format, 0, sizeof format);
        format.dwSize = sizeof format;
        if (back->GetPixelFormat(&format) != DD_OK) {
            ShowMessage("ピクセルフォーマットの取得に失敗しました\n");
            return 0;
        }
    }
    HDC dc = nullptr;
    if (primary->GetDC(&dc) != DD_OK) {
        ShowMessage("GDIをアクセスできません");
        return 0;
    }
    primary->ReleaseDC(dc);
    return 1;
}

int CDDraw::Present() {
    if (!primary) return 0;
    HRESULT hr;
    if (coopFlags & DDSCL_FULLSCREEN) {
        hr = primary->Flip(nullptr, DDFLIP_WAIT);
    } else {
        if (waitVBlank == 1) dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
        // Stretches the mode-sized back buffer over the client area.
        hr = primary->Blt(&AppState.clientRect, back, nullptr, DDBLT_WAIT, nullptr);
    }
    return hr == DD_OK ? 1 : 0;
}

int CDDraw::Restore() {
    if (primary && primary->Restore() == DD_OK) {
        if (back) back->Restore();
        return 1;
    }
    // The memory cannot come back: build palette, surfaces and DirectDraw anew.
    for (int i = surfaceOwnerCount - 1; i >= 0; --i)
        if (surfaceOwners[i].release) surfaceOwners[i].release();
    ReleasePalette();
    ReleaseSurfaces();
    ReleaseDirectDraw();
    if (!Init()) return 0;
    for (int i = 0; i < surfaceOwnerCount; ++i)
        if (surfaceOwners[i].reload) surfaceOwners[i].reload();
    return 1;
}

HDC CDDraw::GetBackDC() {
    if (!back) return nullptr;
    HDC dc = nullptr;
    if (back->GetDC(&dc) != DD_OK) return nullptr;
    if (clipRegion) SelectClipRgn(dc, clipRegion);
    if (rop2 != R2_COPYPEN) SetROP2(dc, rop2);
    return dc;
}

HRESULT CDDraw::ReleaseBackDC(HDC dc) {
    SelectClipRgn(dc, nullptr);
    return back->ReleaseDC(dc);
}

namespace {

// GDI and the driver do the mapping: the colour goes into the top-left pixel and is read
// back in the surface's own format; the pixel is then put back as it was. False when the
// surface could not be locked: -1 alone cannot say so, since a 32-bit surface may really
// hold all ones.
bool ReadNativeColor(IDirectDrawSurface* surface, COLORREF color, DWORD* pixel) {
    *pixel = (DWORD)-1;
    if (!surface) return false;
    COLORREF saved = 0;
    int drawn = 0;
    HDC dc = nullptr;
    if (color != CLR_INVALID && surface->GetDC(&dc) == DD_OK) {
        saved = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, color);
        surface->ReleaseDC(dc);
        drawn = 1;
    }

    DDSURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    HRESULT hr;
    while ((hr = surface->Lock(nullptr, &desc, 0, nullptr)) == DDERR_WASSTILLDRAWING) {
    }
    if (hr == DD_OK) {
        DWORD word;
        memcpy(&word, desc.lpSurface, sizeof word);
        DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
        if (bits < 32) word &= (1u << bits) - 1;
        *pixel = word;
        surface->Unlock(desc.lpSurface);
    }

    if (drawn && surface->GetDC(&dc) == DD_OK) {
        SetPixel(dc, 0, 0, saved);
        surface->ReleaseDC(dc);
    }
    return hr == DD_OK;
}

} // namespace

DWORD CDDraw::ColorToPixel(IDirectDrawSurface* surface, COLORREF color) {
    DWORD pixel;
    ReadNativeColor(surface, color, &pixel);
    return pixel;
}

int CDDraw::ClearBackBuffer(COLORREF color) {
    if (!back) return 0;
    DWORD fill;
    // A failed conversion is refused: filling with its -1 would paint white and report
    // success. A pixel that really is all ones still fills.
    if (!ReadNativeColor(back, color, &fill)) return 0;
    DDBLTFX fx;
    memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = fill;
    return back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) == DD_OK ? 1 : 0;
}
