// Minimal DirectDraw interfaces for the shell's tests: they count the calls the shell makes
// on `dd` and `primary` and refuse everything else.
#pragma once

#include "platform/host/hostctl.h"

#include <functional>

namespace shell_test {

// Lets a test watch the DirectDraw calls it cares about without a real display. A test puts the
// address of a fake in g_DDraw.dd or g_DDraw.primary, runs shell code and then reads the counters;
// onFlip and lost are set beforehand to hook the flip or to choose the answer of IsLost. The other
// methods, apart from AddRef and Release, fail with E_NOTIMPL or E_NOINTERFACE and leave their out
// pointers unwritten. The fakes are plain objects owned by the test, so the pointer in g_DDraw has
// to go back to null before they leave scope.
struct FakeDirectDraw : IDirectDraw {
    int flips = 0;
    // Runs inside the flip, after the count has gone up, so a test can record what had happened by
    // that moment; left empty, it is skipped.
    std::function<void()> onFlip;
    HRESULT FlipToGDISurface() override {
        ++flips;
        if (onFlip) onFlip();
        return DD_OK;
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    // Neither counts nor deletes, so a fake on the stack survives being released.
    ULONG Release() override { return 1; }
    HRESULT CreateClipper(DWORD, LPDIRECTDRAWCLIPPER*, IUnknown*) override { return E_NOTIMPL; }
    HRESULT CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE*, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT CreateSurface(LPDDSURFACEDESC, LPDIRECTDRAWSURFACE*, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT GetCaps(LPDDCAPS, LPDDCAPS) override { return E_NOTIMPL; }
    HRESULT RestoreDisplayMode() override { return E_NOTIMPL; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT SetDisplayMode(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT WaitForVerticalBlank(DWORD, HANDLE) override { return E_NOTIMPL; }
};

struct FakeSurface : IDirectDrawSurface {
    // What IsLost answers; a failure code here makes the surface look lost.
    HRESULT lost = DD_OK;
    int isLostCalls = 0;
    HRESULT IsLost() override {
        ++isLostCalls;
        return lost;
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Blt(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDBLTFX) override {
        return E_NOTIMPL;
    }
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE) override { return E_NOTIMPL; }
    HRESULT DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE) override { return E_NOTIMPL; }
    HRESULT BltFast(DWORD, DWORD, LPDIRECTDRAWSURFACE, LPRECT, DWORD) override { return E_NOTIMPL; }
    HRESULT Flip(LPDIRECTDRAWSURFACE, DWORD) override { return E_NOTIMPL; }
    HRESULT GetAttachedSurface(LPDDSCAPS, LPDIRECTDRAWSURFACE*) override { return E_NOTIMPL; }
    HRESULT GetDC(HDC*) override { return E_NOTIMPL; }
    HRESULT ReleaseDC(HDC) override { return E_NOTIMPL; }
    HRESULT GetPixelFormat(LPDDPIXELFORMAT) override { return E_NOTIMPL; }
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC) override { return E_NOTIMPL; }
    HRESULT Restore() override { return E_NOTIMPL; }
    HRESULT Lock(LPRECT, LPDDSURFACEDESC, DWORD, HANDLE) override { return E_NOTIMPL; }
    HRESULT Unlock(LPVOID) override { return E_NOTIMPL; }
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER) override { return E_NOTIMPL; }
    HRESULT SetColorKey(DWORD, LPDDCOLORKEY) override { return E_NOTIMPL; }
    HRESULT SetPalette(LPDIRECTDRAWPALETTE) override { return E_NOTIMPL; }
};

} // namespace shell_test
