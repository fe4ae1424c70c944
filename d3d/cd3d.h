// The 3D object: Direct3D Retained Mode on top of the display's DirectDraw object. One global
// instance, g_D3D, constructed before WinMain and destroyed after it.
#pragma once

#include "platform/winapi.h"

// The result of the device enumeration.
struct DeviceChoice {
    GUID guid;
    char description[256]; // only logged; a longer one is cut
    int zDepth;            // 16, 24 or 32; 0 while no device qualified
    DWORD zMemoryCaps;     // DDSCAPS_VIDEOMEMORY or DDSCAPS_SYSTEMMEMORY
};

struct ObjectRecord {
    IUnknown* object;
    BYTE data[256];
};

class CD3D {
  public:
    CD3D();
    ~CD3D();
    CD3D(const CD3D&) = delete;
    CD3D& operator=(const CD3D&) = delete;

    int Init();
    int CreateZBuffer();
    int CreateDevice();
    void ReleaseDevice();
    void Release();
    void HandleActivate(WPARAM wParam);
    void HandlePaint(HDC hdc);
    // Around a rebuild of the display: the device part and d3d go while the old DirectDraw
    // object still exists (d3d holds it, and with it its exclusive level); d3d is then queried
    // from the new one. The device part is made again by the caller of the rebuild.
    void LeaveDisplay();
    void RejoinDisplay();

    // Fields, in this order.
    IDirect3D2* d3d;
    IDirect3DDevice2* d3dDevice;
    IDirect3DRM2* rm;
    IDirect3DRM* rmBase; // only while Init obtains rm from it
    IDirect3DRMDevice2* rmDevice;
    IDirect3DRMFrame2* scene;
    IDirect3DRMViewport* viewport;
    IDirectDrawSurface* zBuffer;
    DeviceChoice choice;
    int ready; // 1 while the device part exists
    IDirect3DRMFrame2* camera;
    IUnknown* objects[256];
    ObjectRecord objectRecords[256];
    IDirect3DRMLight* lights[32]; // 31: the scene's ambient light
    HMODULE rmLibrary;            // d3drm.dll, loaded where Direct3DRMCreate is needed
};

extern CD3D g_D3D;

// IDirect3D2::EnumDevices callback of CD3D::Init; the context is the DeviceChoice.
HRESULT CALLBACK D3DEnumCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                 D3DDEVICEDESC* emulation, LPVOID context);
