// The 3D object: the retained-mode scene with its camera and ambient light, the choice of a
// Direct3D device, and the device part (z-buffer, devices, viewport) made again whenever the
// display's surfaces are rebuilt.
#include "d3d/cd3d.h"

#include "app/diag.h"
#include "app/framework.h"
#include "app/settings.h"
#include "display/cddraw.h"

#include <cstring>

namespace {

template <class T> void ReleaseInterface(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The shallowest of 16, 24 and 32 bits that the device offers; 0 for none.
int ZBufferDepth(DWORD depths) {
    if (depths & DDBD_16) return 16;
    if (depths & DDBD_24) return 24;
    if (depths & DDBD_32) return 32;
    return 0;
}

bool RendersAt(int bpp, DWORD depths) {
    switch (bpp) {
    case 16:
        return (depths & DDBD_16) != 0;
    case 24:
        return (depths & DDBD_24) != 0;
    case 32:
        return (depths & DDBD_32) != 0;
    default:
        return true; // 8 bits: no render depth required
    }
}

typedef HRESULT(WINAPI* RMCreateFunction)(IDirect3DRM** out);

// Windows has not shipped d3drm.dll since Vista, and a program importing it does not start
// there at all: it is loaded here, where Direct3DRMCreate is needed. A missing library or
// function fails as Direct3DRMCreate itself would.
HRESULT CreateRetainedMode(HMODULE* library, IDirect3DRM** out) {
    *library = LoadLibraryA("d3drm.dll");
    if (!*library) return E_FAIL;
    FARPROC proc = GetProcAddress(*library, "Direct3DRMCreate");
    if (!proc) return E_FAIL;
    // Through void (*)(): the one function pointer type any other converts to without warning.
    RMCreateFunction create =
        reinterpret_cast<RMCreateFunction>(reinterpret_cast<void (*)()>(proc));
    return create(out);
}

// The display's rebuild calls these around making a new DirectDraw object.
void LeaveDisplayForRebuild() {
    g_D3D.LeaveDisplay();
}
void RejoinDisplayAfterRebuild() {
    g_D3D.RejoinDisplay();
}

} // namespace

CD3D::CD3D()
    : d3d(nullptr), d3dDevice(nullptr), rm(nullptr), rmBase(nullptr), rmDevice(nullptr),
      scene(nullptr), viewport(nullptr), zBuffer(nullptr), ready(0), camera(nullptr),
      rmLibrary(nullptr) {
    memset(&choice, 0, sizeof choice);
    memset(objects, 0, sizeof objects);
    memset(objectRecords, 0, sizeof objectRecords);
    memset(lights, 0, sizeof lights);
}

CD3D::~CD3D() {
    Release();
}

int CD3D::Init() {
    if (FAILED(g_DDraw.dd->QueryInterface(IID_IDirect3D2, (void**)&d3d))) {
        ShowMessage("Direct3D IMの構築に失敗しました");
        return 0;
    }
    AddSurfaceOwner(LeaveDisplayForRebuild, RejoinDisplayAfterRebuild);
    if (CreateRetainedMode(&rmLibrary, &rmBase) != D3DRM_OK) {
        ShowMessage("Direct3D RMの構築に失敗しました");
        return 0;
    }
    if (rmBase->QueryInterface(IID_IDirect3DRM2, (void**)&rm) != D3DRM_OK) {
        ShowMessage("DirectXのバージョンが古いためRMを取得できません");
        return 0;
    }
    ReleaseInterface(rmBase);
    if (rm->CreateFrame(nullptr, &scene) != D3DRM_OK) {
        ShowMessage("シーンの作成に失敗しました");
        return 0;
    }
    scene->SetSceneBackground(0); // black
    if (rm->CreateFrame(scene, &camera) != D3DRM_OK) {
        ShowMessage("カメラの作成に失敗しました");
        return 0;
    }
    camera->SetPosition(scene, 0.0f, 0.0f, 0.0f);
    // All six components zero, as this system has always set them.
    camera->SetOrientation(scene, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    rm->CreateLight(D3DRMLIGHT_AMBIENT, 0xFF666666, &lights[31]);
    scene->AddLight(lights[31]);
    rm->SetDefaultTextureColors(64);
    rm->SetDefaultTextureShades(32);
    d3d->EnumDevices(D3DEnumCallback, &choice);
    DebugLog("[%s]を使用します\n", choice.description);
    return CreateDevice();
}

// Takes the last software device that qualifies, unless a hardware device qualifies: that
// one stays chosen. Every device is looked at (the result is always D3DENUMRET_OK).
HRESULT CALLBACK D3DEnumCallback(GUID* guid, LPSTR description, LPSTR, D3DDEVICEDESC* hardware,
                                 D3DDEVICEDESC* emulation, LPVOID context) {
    DeviceChoice* choice = static_cast<DeviceChoice*>(context);
    if (AppState.hw3DChosen == 1) return D3DENUMRET_OK;
    bool useHardware = AppState.ddDeviceChosen == 1 && hardware->dcmColorModel != 0;
    const D3DDEVICEDESC* desc = useHardware ? hardware : emulation;
    D3DCOLORMODEL model = useHardware ? D3DCOLOR_RGB : D3DCOLOR_MONO;
    if (desc->dcmColorModel != model) return D3DENUMRET_OK;
    if (!RendersAt(g_DDraw.bpp, desc->dwDeviceRenderBitDepth)) return D3DENUMRET_OK;
    int depth = ZBufferDepth(desc->dwDeviceZBufferBitDepth);
    if (depth == 0) return D3DENUMRET_OK;
    choice->zDepth = depth;
    if (guid) choice->guid = *guid;
    strncpy(choice->description, description ? description : "", sizeof choice->description - 1);
    choice->description[sizeof choice->description - 1] = '\0';
    if (useHardware) {
        DDCAPS caps;
        memset(&caps, 0, sizeof caps);
        caps.dwSize = sizeof caps;
        g_DDraw.dd->GetCaps(&caps, nullptr);
        DWORD needed = (DWORD)(choice->zDepth / 8) * (DWORD)g_DDraw.width * (DWORD)g_DDraw.height;
        choice->zMemoryCaps =
            needed < caps.dwVidMemFree ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
        AppState.hw3DChosen = 1;
    } else {
        choice->zMemoryCaps = DDSCAPS_SYSTEMMEMORY;
        choice->zDepth = 16;
        AppState.hw3DChosen = 0;
    }
    return D3DENUMRET_OK;
}

int CD3D::CreateZBuffer() {
    // No device qualified: a depth of 0 is the failure itself, DirectDraw is not asked. Nor is
    // it without a DirectDraw object or a back buffer (a rebuild or a mode switch that failed).
    if (choice.zDepth != 0 && g_DDraw.dd && g_DDraw.back) {
        DDSURFACEDESC desc;
        memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH;
        desc.dwWidth = (DWORD)g_DDraw.width;
        desc.dwHeight = (DWORD)g_DDraw.height;
        desc.dwZBufferBitDepth = (DWORD)choice.zDepth;
        desc.ddsCaps.dwCaps = choice.zMemoryCaps | DDSCAPS_ZBUFFER;
        if (g_DDraw.dd->CreateSurface(&desc, &zBuffer, nullptr) == DD_OK) {
            if (g_DDraw.back->AddAttachedSurface(zBuffer) != DD_OK) {
                ShowMessage("Ｚバッファのアタッチに失敗しました");
                return 0;
            }
            return 1;
        }
    }
    ShowMessage("Ｚバッファの作成に失敗しました");
    return 0;
}

int CD3D::CreateDevice() {
    if (!CreateZBuffer()) return 0;
    // No d3d: the rebuilt display gave none, or its rebuild failed after the back buffer.
    if (!d3d || d3d->CreateDevice(choice.guid, g_DDraw.back, &d3dDevice) != D3D_OK) {
        ShowMessage("Direct3D IMデバイスの作成に失敗しました");
        return 0;
    }
    if (rm->CreateDeviceFromD3D(d3d, d3dDevice, &rmDevice) != D3DRM_OK) {
        ShowMessage("Direct3D RMデバイスの作成に失敗しました");
        return 0;
    }
    D3DRMRENDERQUALITY quality = D3DRMRENDER_FLAT;
    if (Settings::RenderQuality3D == 0) quality = D3DRMRENDER_WIREFRAME;
    if (Settings::RenderQuality3D == 2) quality = D3DRMRENDER_GOURAUD;
    rmDevice->SetQuality(quality);
    rmDevice->SetShades(32);
    rmDevice->SetDither(FALSE);
    if (Settings::TextureFilter3D == 1) {
        rmDevice->SetTextureQuality(D3DRMTEXTURE_LINEAR);
    } else if (rmDevice->SetTextureQuality(D3DRMTEXTURE_MIPNEAREST) != D3DRM_OK) {
        rmDevice->SetTextureQuality(D3DRMTEXTURE_NEAREST);
    }
    rmDevice->SetRenderMode(D3DRMRENDERMODE_BLENDEDTRANSPARENCY |
                            D3DRMRENDERMODE_SORTEDTRANSPARENCY);
    DWORD width = rmDevice->GetWidth();
    DWORD height = rmDevice->GetHeight();
    if (rm->CreateViewport(rmDevice, camera, 0, 0, width, height, &viewport) != D3DRM_OK) {
        ShowMessage("ビューポートの作成に失敗しました");
        return 0;
    }
    viewport->SetBack(1000.0f); // the far plane; the front one keeps its default
    ready = 1;
    return 1;
}

void CD3D::ReleaseDevice() {
    ready = 0;
    ReleaseInterface(viewport);
    ReleaseInterface(rmDevice);
    ReleaseInterface(d3dDevice);
    if (zBuffer && g_DDraw.back) {
        // The attachment holds a reference of its own: left attached, the old z-buffer would
        // stay alive on the back buffer and every rebuild after a plain restore add another.
        // After a full rebuild it is not on the new back buffer, and this simply fails.
        g_DDraw.back->DeleteAttachedSurface(0, zBuffer);
    }
    ReleaseInterface(zBuffer);
}

void CD3D::Release() {
    for (ObjectRecord& record : objectRecords)
        ReleaseInterface(record.object);
    for (IUnknown*& object : objects)
        ReleaseInterface(object);
    for (IDirect3DRMLight*& light : lights)
        ReleaseInterface(light);
    ReleaseDevice();
    ReleaseInterface(camera);
    ReleaseInterface(scene);
    ReleaseInterface(rm);
    // Held only inside Init, but left there when IDirect3DRM2 could not be had from it.
    ReleaseInterface(rmBase);
    ReleaseInterface(d3d);
    RemoveSurfaceOwner(LeaveDisplayForRebuild);
    // After every retained-mode interface: the library's code is theirs.
    if (rmLibrary) {
        FreeLibrary(rmLibrary);
        rmLibrary = nullptr;
    }
}

void CD3D::LeaveDisplay() {
    ReleaseDevice();
    ReleaseInterface(d3d);
}

void CD3D::RejoinDisplay() {
    if (d3d || !g_DDraw.dd) return;
    if (FAILED(g_DDraw.dd->QueryInterface(IID_IDirect3D2, (void**)&d3d)))
        ShowMessage("Direct3D IMの構築に失敗しました");
}

void CD3D::HandleActivate(WPARAM wParam) {
    IDirect3DRMWinDevice* win = nullptr;
    if (FAILED(rmDevice->QueryInterface(IID_IDirect3DRMWinDevice, (void**)&win))) return;
    win->HandleActivate(LOWORD(wParam));
    win->Release();
}

void CD3D::HandlePaint(HDC hdc) {
    IDirect3DRMWinDevice* win = nullptr;
    if (FAILED(rmDevice->QueryInterface(IID_IDirect3DRMWinDevice, (void**)&win))) return;
    win->HandlePaint(hdc);
    win->Release();
}
