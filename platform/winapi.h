// The one platform include of the product: the real SDK on Windows, the host stand-in elsewhere.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef DIRECTDRAW_VERSION
#define DIRECTDRAW_VERSION 0x0600
#endif
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>
#include <d3d.h>
#include <d3drm.h>
#if __has_include(<d3drmwin.h>)
#include <d3drmwin.h>
#else
// mingw-w64 has no header for the retained-mode device's window interface; its identity is
// in dxguid. The two methods follow those of IDirect3DRMObject.
extern "C" const GUID IID_IDirect3DRMWinDevice;
struct IDirect3DRMWinDevice : public IDirect3DRMObject {
    virtual HRESULT STDMETHODCALLTYPE HandlePaint(HDC dc) = 0;
    virtual HRESULT STDMETHODCALLTYPE HandleActivate(WORD state) = 0;
};
#endif
#include <dsound.h>
#include <stdlib.h>
#else
#include "platform/host/win32.h"
#endif
