// Direct3D and Direct3D Retained Mode of the stand-in: the interfaces the 3D object calls,
// as abstract classes with just those methods; the model lives in d3d.cpp and d3drm.cpp.
#pragma once

#include "platform/host/ddraw.h"

typedef float D3DVALUE;
typedef DWORD D3DCOLOR;
typedef DWORD D3DCOLORMODEL;
typedef DWORD D3DRMRENDERQUALITY;

enum D3DRMLIGHTTYPE {
    D3DRMLIGHT_AMBIENT,
    D3DRMLIGHT_POINT,
    D3DRMLIGHT_SPOT,
    D3DRMLIGHT_DIRECTIONAL,
    D3DRMLIGHT_PARALLELPOINT,
};

enum D3DRMTEXTUREQUALITY {
    D3DRMTEXTURE_NEAREST,
    D3DRMTEXTURE_LINEAR,
    D3DRMTEXTURE_MIPNEAREST,
    D3DRMTEXTURE_MIPLINEAR,
    D3DRMTEXTURE_LINEARMIPNEAREST,
    D3DRMTEXTURE_LINEARMIPLINEAR,
};

#define D3DCOLOR_MONO 1
#define D3DCOLOR_RGB 2
#define D3DENUMRET_CANCEL 0
#define D3DENUMRET_OK 1

// Bit depths of device descriptions and capability records.
#define DDBD_1 0x00004000
#define DDBD_2 0x00002000
#define DDBD_4 0x00001000
#define DDBD_8 0x00000800
#define DDBD_16 0x00000400
#define DDBD_24 0x00000200
#define DDBD_32 0x00000100

// Render qualities (shade mode, lighting and fill mode in one word).
#define D3DRMRENDER_WIREFRAME 64
#define D3DRMRENDER_FLAT 136
#define D3DRMRENDER_GOURAUD 137

#define D3DRMRENDERMODE_BLENDEDTRANSPARENCY 1
#define D3DRMRENDERMODE_SORTEDTRANSPARENCY 2

#define D3D_OK DD_OK
#define D3DRM_OK DD_OK
#define D3DRMERR_BADOBJECT HOST_DDERR(781)
#define D3DRMERR_BADTYPE HOST_DDERR(782)
#define D3DRMERR_BADVALUE HOST_DDERR(790)
#define D3DERR_INVALID_DEVICE HOST_DDERR(705)
#define D3DERR_INITFAILED HOST_DDERR(706)

// What a device says it can do; only the members the 3D object reads are modelled.
struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    D3DCOLORMODEL dcmColorModel;
    DWORD dwDevCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
};
typedef D3DDEVICEDESC* LPD3DDEVICEDESC;

typedef HRESULT(CALLBACK* LPD3DENUMDEVICESCALLBACK)(GUID* guid, LPSTR description, LPSTR name,
                                                    D3DDEVICEDESC* hardware,
                                                    D3DDEVICEDESC* emulation, LPVOID context);

// Interface identities (the stand-in's own values).
extern const GUID IID_IDirect3D2;
extern const GUID IID_IDirect3DRM;
extern const GUID IID_IDirect3DRM2;
extern const GUID IID_IDirect3DRMWinDevice;

struct IDirect3DDevice2 : IUnknown {};
typedef IDirect3DDevice2* LPDIRECT3DDEVICE2;

struct IDirect3D2 : IUnknown {
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
    virtual HRESULT CreateDevice(REFCLSID device, LPDIRECTDRAWSURFACE surface,
                                 IDirect3DDevice2** out) = 0;
};
typedef IDirect3D2* LPDIRECT3D2;

struct IDirect3DRMObject : IUnknown {};
struct IDirect3DRMVisual : IDirect3DRMObject {};

struct IDirect3DRMLight : IDirect3DRMObject {};
typedef IDirect3DRMLight* LPDIRECT3DRMLIGHT;

struct IDirect3DRMFrame : IDirect3DRMVisual {
    virtual HRESULT AddLight(IDirect3DRMLight* light) = 0;
    virtual HRESULT SetSceneBackground(D3DCOLOR color) = 0;
    virtual HRESULT SetOrientation(IDirect3DRMFrame* reference, D3DVALUE dx, D3DVALUE dy,
                                   D3DVALUE dz, D3DVALUE ux, D3DVALUE uy, D3DVALUE uz) = 0;
    virtual HRESULT SetPosition(IDirect3DRMFrame* reference, D3DVALUE x, D3DVALUE y,
                                D3DVALUE z) = 0;
};
struct IDirect3DRMFrame2 : IDirect3DRMFrame {};
typedef IDirect3DRMFrame* LPDIRECT3DRMFRAME;
typedef IDirect3DRMFrame2* LPDIRECT3DRMFRAME2;

struct IDirect3DRMDevice : IDirect3DRMObject {
    virtual HRESULT SetDither(BOOL dither) = 0;
    virtual HRESULT SetShades(DWORD shades) = 0;
    virtual HRESULT SetQuality(D3DRMRENDERQUALITY quality) = 0;
    virtual HRESULT SetTextureQuality(D3DRMTEXTUREQUALITY quality) = 0;
    virtual DWORD GetHeight() = 0;
    virtual DWORD GetWidth() = 0;
};
struct IDirect3DRMDevice2 : IDirect3DRMDevice {
    virtual HRESULT SetRenderMode(DWORD flags) = 0;
};
typedef IDirect3DRMDevice* LPDIRECT3DRMDEVICE;
typedef IDirect3DRMDevice2* LPDIRECT3DRMDEVICE2;

struct IDirect3DRMWinDevice : IDirect3DRMObject {
    virtual HRESULT HandlePaint(HDC dc) = 0;
    virtual HRESULT HandleActivate(WORD state) = 0;
};

struct IDirect3DRMViewport : IDirect3DRMObject {
    virtual HRESULT SetBack(D3DVALUE back) = 0;
};
typedef IDirect3DRMViewport* LPDIRECT3DRMVIEWPORT;

struct IDirect3DRM : IUnknown {};
typedef IDirect3DRM* LPDIRECT3DRM;

struct IDirect3DRM2 : IUnknown {
    virtual HRESULT CreateFrame(IDirect3DRMFrame* parent, IDirect3DRMFrame2** out) = 0;
    virtual HRESULT CreateLight(D3DRMLIGHTTYPE type, D3DCOLOR color, IDirect3DRMLight** out) = 0;
    virtual HRESULT CreateDeviceFromD3D(IDirect3D2* d3d, IDirect3DDevice2* device,
                                        IDirect3DRMDevice2** out) = 0;
    virtual HRESULT CreateViewport(IDirect3DRMDevice* device, IDirect3DRMFrame* camera, DWORD x,
                                   DWORD y, DWORD width, DWORD height,
                                   IDirect3DRMViewport** out) = 0;
    virtual HRESULT SetDefaultTextureColors(DWORD colors) = 0;
    virtual HRESULT SetDefaultTextureShades(DWORD shades) = 0;
};
typedef IDirect3DRM2* LPDIRECT3DRM2;

HRESULT WINAPI Direct3DRMCreate(IDirect3DRM** out);
