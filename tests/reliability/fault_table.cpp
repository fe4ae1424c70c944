// The fault sweep's tables. Edit here when the program calls something new: a call found in
// the clean run's journal that is in neither table fails the sweep with its name.
//
// FaultRows: each call with failure results its documentation gives (values as the SDK
// defines them; a null handle, FALSE and a zero count are 0). Every result is driven at the
// call's first, second and a late occurrence. Rows for calls the program does not make yet
// (sound, MCI, the module thread, 3D) are ready for when it does; a row whose call never
// appears costs nothing.
// Exclusions: calls made in the run that have no failure to drive, with the reason.
#include "tests/reliability/fault_table.h"

namespace reliability {

namespace {
// Builds one FailureResult from a constant's name and its literal. The # operator quotes the name
// before any macro expansion, so the SDK spelling survives even where the SDK defines that name as
// a macro. The ## operator pastes ll onto the value, so the value must be a single integer
// literal: an expression or a named constant would not paste correctly. The result is not
// sign-extended: 0x80070057 is stored as 2147942487, while the same bits held in a 32-bit HRESULT
// read as -2147024809, so compare the two only after narrowing to 32 bits.
#define E(name, value) FailureResult{#name, (long long)value##ll}
// Shared by the rows whose call returns a handle or pointer; each row's results vector takes its
// own copy. It is initialised from constants alone, so it already holds its value when the first
// call to FaultRows builds the table, even if that call comes from another file's static
// initialiser.
const FailureResult kNull = {"NULL", 0};
// Holds the same value as kNull, so a call driven with either one returns the same 0. Only the
// name differs, which lets a report say FALSE for a BOOL result and NULL for a handle. Calls that
// return a count or a plain integer spell their zero as "0" in the row itself.
const FailureResult kFalse = {"FALSE", 0};
} // namespace

// Gives the one shared table, which FindRow searches by name and the scenario's InjectFailure
// draws from at random. InjectFailure takes a random index modulo the size of the row's results,
// so every row needs at least one result: an empty list would mean a division by zero. The number
// and order of rows also decide what a draw selects. With 100 rows a draw of 205 picks index 5,
// with 101 rows it picks index 3, so after an edit here an old seed may inject different failures.
const std::vector<FaultRow>& FaultRows() {
    // Built once, on the first call, and kept until the program exits; the language makes that
    // first construction safe when threads race to it. Each entry pairs the call's name with a
    // braced list of results, so a call with several failures needs one more brace level than a
    // single kNull suggests. Nothing rejects a call listed twice: FindRow would return the first
    // entry only, while a random draw could land on either, so put all of a call's results in one
    // row.
    static const std::vector<FaultRow> rows = {
        // --- window manager and GDI ---
        {"LoadIconA", {kNull}},
        {"LoadCursorA", {kNull}},
        {"GetStockObject", {kNull}},
        {"RegisterClassExA", {{"0", 0}}},
        {"GetSystemMetrics", {{"0", 0}}},
        {"CreateWindowExA", {kNull}},
        {"GetClientRect", {kFalse}},
        {"ClientToScreen", {kFalse}},
        {"SetWindowLongA", {{"0", 0}}},
        {"SetWindowPos", {kFalse}},
        {"GetDC", {kNull}},
        {"CreateRectRgn", {kNull}},
        {"GetPixel", {E(CLR_INVALID, 0xFFFFFFFF)}},
        {"SetPixel", {{"-1", -1}}},
        {"GetModuleHandleA", {kNull}},
        {"LoadImageA", {kNull}},
        {"LoadBitmapA", {kNull}},
        {"GetObjectA", {{"0", 0}}},
        {"CreateCompatibleDC", {kNull}},
        {"CreateDIBitmap", {kNull}},
        {"SelectObject", {kNull}},
        {"BitBlt", {kFalse}},
        {"GlobalAlloc", {kNull}},
        {"BeginPaint", {kNull}},
        {"WaitMessage", {kFalse}},
        // Not delivered (the window is gone, or the call failed): 0, the procedure not called.
        {"SendMessageA", {{"0", 0}}},
        {"ClipCursor", {kFalse}},
        {"GetCursorPos", {kFalse}},
        {"GetAsyncKeyState", {{"0", 0}}},
        {"MessageBoxA", {{"0", 0}}},
        {"joyGetNumDevs", {{"0 (no driver)", 0}}},
        {"joyGetDevCapsA", {{"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_INVALPARAM", 11}, {"JOYERR_PARMS", 165}}},
        {"joyGetPosEx", {{"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_INVALPARAM", 11}, {"JOYERR_UNPLUGGED", 167}}},
        {"joyGetPos", {{"MMSYSERR_NODRIVER", 6}, {"JOYERR_UNPLUGGED", 167}}},

        // --- DirectDraw ---
        {"DirectDrawEnumerateA", {E(DDERR_INVALIDPARAMS, 0x80070057)}},
        {"DirectDrawCreate", {E(DDERR_DIRECTDRAWALREADYCREATED, 0x88760232), E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDDIRECTDRAWGUID, 0x88760231), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_NODIRECTDRAWHW, 0x88760233), E(DDERR_OUTOFMEMORY, 0x8007000E)}},
        {"IDirectDraw::GetCaps", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057)}},
        {"IDirectDraw::SetCooperativeLevel", {E(DDERR_EXCLUSIVEMODEALREADYSET, 0x88760245), E(DDERR_HWNDALREADYSET, 0x8876023B), E(DDERR_HWNDSUBCLASSED, 0x8876023A), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_OUTOFMEMORY, 0x8007000E)}},
        {"IDirectDraw::SetDisplayMode", {E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDMODE, 0x88760078), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_LOCKEDSURFACES, 0x887600A0), E(DDERR_NOEXCLUSIVEMODE, 0x887600E1), E(DDERR_SURFACEBUSY, 0x887601AE), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_UNSUPPORTEDMODE, 0x8876024E), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDraw::RestoreDisplayMode", {E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_LOCKEDSURFACES, 0x887600A0), E(DDERR_NOEXCLUSIVEMODE, 0x887600E1)}},
        {"IDirectDraw::CreateSurface", {E(DDERR_INCOMPATIBLEPRIMARY, 0x8876005F), E(DDERR_INVALIDCAPS, 0x88760064), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDPIXELFORMAT, 0x88760091), E(DDERR_NOCOOPERATIVELEVELSET, 0x887600D4), E(DDERR_NOEXCLUSIVEMODE, 0x887600E1), E(DDERR_NOFLIPHW, 0x887600E6), E(DDERR_OUTOFMEMORY, 0x8007000E), E(DDERR_OUTOFVIDEOMEMORY, 0x8876017C), E(DDERR_PRIMARYSURFACEALREADYEXISTS, 0x88760234), E(DDERR_UNSUPPORTEDMODE, 0x8876024E)}},
        {"IDirectDraw::CreateClipper", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_OUTOFMEMORY, 0x8007000E)}},
        {"IDirectDraw::CreatePalette", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_OUTOFMEMORY, 0x8007000E), E(DDERR_UNSUPPORTED, 0x80004001)}},
        {"IDirectDraw::FlipToGDISurface", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_NOTFOUND, 0x887600FF)}},
        {"IDirectDraw::WaitForVerticalBlank", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDrawClipper::SetHWnd", {E(DDERR_INVALIDCLIPLIST, 0x8876006E), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_OUTOFMEMORY, 0x8007000E)}},
        {"IDirectDrawPalette::SetEntries", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_NOTPALETTIZED, 0x8876024D)}},
        {"IDirectDrawSurface::GetAttachedSurface", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_NOTFOUND, 0x887600FF), E(DDERR_SURFACELOST, 0x887601C2)}},
        {"IDirectDrawSurface::GetPixelFormat", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDSURFACETYPE, 0x88760250)}},
        {"IDirectDrawSurface::GetSurfaceDesc", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057)}},
        {"IDirectDrawSurface::GetDC", {E(DDERR_CANTCREATEDC, 0x88760249), E(DDERR_DCALREADYCREATED, 0x8876026C), E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDSURFACETYPE, 0x88760250), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDrawSurface::Lock", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_OUTOFMEMORY, 0x8007000E), E(DDERR_SURFACEBUSY, 0x887601AE), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDrawSurface::Blt", {E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDCLIPLIST, 0x8876006E), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDRECT, 0x88760096), E(DDERR_NOBLTHW, 0x8876023F), E(DDERR_SURFACEBUSY, 0x887601AE), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDrawSurface::BltFast", {E(DDERR_EXCEPTION, 0x88760037), E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDRECT, 0x88760096), E(DDERR_NOBLTHW, 0x8876023F), E(DDERR_SURFACEBUSY, 0x887601AE), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDrawSurface::Flip", {E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_NOFLIPHW, 0x887600E6), E(DDERR_NOTFLIPPABLE, 0x88760246), E(DDERR_SURFACEBUSY, 0x887601AE), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDrawSurface::SetColorKey", {E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDSURFACETYPE, 0x88760250), E(DDERR_NOCOLORKEYHW, 0x887600DC), E(DDERR_NOTAOVERLAYSURFACE, 0x88760244), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirectDrawSurface::SetClipper", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDSURFACETYPE, 0x88760250)}},
        {"IDirectDrawSurface::SetPalette", {E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_INVALIDSURFACETYPE, 0x88760250), E(DDERR_NOPALETTEATTACHED, 0x8876023C), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_UNSUPPORTED, 0x80004001)}},
        {"IDirectDrawSurface::IsLost", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_SURFACELOST, 0x887601C2)}},
        {"IDirectDrawSurface::Restore", {E(DDERR_GENERIC, 0x80004005), E(DDERR_IMPLICITLYCREATED, 0x8876024C), E(DDERR_INCOMPATIBLEPRIMARY, 0x8876005F), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_NOEXCLUSIVEMODE, 0x887600E1), E(DDERR_OUTOFMEMORY, 0x8007000E), E(DDERR_UNSUPPORTED, 0x80004001), E(DDERR_WRONGMODE, 0x8876024B)}},

        // --- sound (ready for the sound device and the player object) ---
        {"CoInitialize", {E(E_INVALIDARG, 0x80070057), E(E_OUTOFMEMORY, 0x8007000E), E(E_UNEXPECTED, 0x8000FFFF), E(S_FALSE, 0x00000001), E(RPC_E_CHANGED_MODE, 0x80010106)}},
        {"DirectSoundCreate", {E(DSERR_ALLOCATED, 0x8878000A), E(DSERR_INVALIDPARAM, 0x80070057), E(DSERR_NOAGGREGATION, 0x80040110), E(DSERR_NODRIVER, 0x88780078), E(DSERR_OUTOFMEMORY, 0x8007000E)}},
        {"IDirectSound::SetCooperativeLevel", {E(DSERR_ALLOCATED, 0x8878000A), E(DSERR_INVALIDPARAM, 0x80070057), E(DSERR_UNINITIALIZED, 0x887800AA), E(DSERR_UNSUPPORTED, 0x80004001)}},
        // MCI: the program examines only CloseMovie's results; every command may fail.
        {"mciSendStringA", {{"MCIERR_INVALID_DEVICE_NAME", 263}, {"MCIERR_DEVICE_NOT_READY", 276}, {"MCIERR_HARDWARE", 262}, {"MCIERR_INTERNAL", 277}}},
        // The module thread.
        {"CreateThread", {kNull}},
        {"WaitForSingleObject", {{"WAIT_FAILED", 0xFFFFFFFFll}}},
        {"waveOutGetNumDevs", {{"0", 0}}},
        {"waveOutOpen", {{"MMSYSERR_ALLOCATED", 4}, {"MMSYSERR_BADDEVICEID", 2}, {"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_NOMEM", 7}, {"WAVERR_BADFORMAT", 32}}},
        {"waveOutPrepareHeader", {{"MMSYSERR_INVALHANDLE", 5}, {"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_NOMEM", 7}}},
        {"waveOutWrite", {{"MMSYSERR_INVALHANDLE", 5}, {"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_NOMEM", 7}, {"WAVERR_UNPREPARED", 34}}},
        {"waveOutUnprepareHeader", {{"MMSYSERR_INVALHANDLE", 5}, {"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_NOMEM", 7}, {"WAVERR_STILLPLAYING", 33}}},
        {"waveOutReset", {{"MMSYSERR_INVALHANDLE", 5}, {"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_NOMEM", 7}}},
        {"waveOutClose", {{"MMSYSERR_INVALHANDLE", 5}, {"MMSYSERR_NODRIVER", 6}, {"MMSYSERR_NOMEM", 7}, {"WAVERR_STILLPLAYING", 33}}},

        // --- 3D (ready for the retained-mode object) ---
        {"IDirectDraw::QueryInterface", {E(E_NOINTERFACE, 0x80004002)}},
        {"Direct3DRMCreate", {E(D3DRMERR_BADALLOC, 0x8876030F), E(E_OUTOFMEMORY, 0x8007000E)}},
        {"IDirect3DRM::QueryInterface", {E(E_NOINTERFACE, 0x80004002)}},
        {"IDirect3DRM2::CreateFrame", {E(D3DRMERR_BADALLOC, 0x8876030F), E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMFrame2::SetSceneBackground", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMFrame2::SetPosition", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMFrame2::SetOrientation", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMFrame2::AddLight", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRM2::CreateLightRGB", {E(D3DRMERR_BADALLOC, 0x8876030F), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRM2::CreateLight", {E(D3DRMERR_BADALLOC, 0x8876030F), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRM2::SetDefaultTextureColors", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRM2::SetDefaultTextureShades", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3D2::EnumDevices", {E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057)}},
        {"IDirectDrawSurface::AddAttachedSurface", {E(DDERR_CANNOTATTACHSURFACE, 0x8876000A), E(DDERR_GENERIC, 0x80004005), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_SURFACEALREADYATTACHED, 0x8876019A), E(DDERR_SURFACELOST, 0x887601C2), E(DDERR_WASSTILLDRAWING, 0x8876021C)}},
        {"IDirect3D2::CreateDevice", {E(D3DERR_INVALID_DEVICE, 0x887602C1), E(D3DERR_INITFAILED, 0x887602C2), E(DDERR_INVALIDOBJECT, 0x88760082), E(DDERR_INVALIDPARAMS, 0x80070057), E(DDERR_OUTOFMEMORY, 0x8007000E)}},
        {"IDirect3DRM2::CreateDeviceFromD3D", {E(D3DRMERR_BADALLOC, 0x8876030F), E(D3DRMERR_BADDEVICE, 0x88760315), E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMDevice2::SetQuality", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMDevice2::SetShades", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMDevice2::SetDither", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMDevice2::SetTextureQuality", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMDevice2::SetRenderMode", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRM2::CreateViewport", {E(D3DRMERR_BADALLOC, 0x8876030F), E(D3DRMERR_BADDEVICE, 0x88760315), E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMViewport::SetBack", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMDevice2::QueryInterface", {E(E_NOINTERFACE, 0x80004002)}},
        {"IDirect3DRMWinDevice::HandleActivate", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
        {"IDirect3DRMWinDevice::HandlePaint", {E(D3DRMERR_BADOBJECT, 0x8876030D), E(D3DRMERR_BADVALUE, 0x88760316)}},
    };
    // The caller gets a reference to the static table and should bind it as one. Storing it in a
    // plain vector variable would copy each row with its results, and pointers taken into that
    // copy would die with it.
    return rows;
}

// Gives the calls that are deliberately not driven, each with its reason. InjectFailure draws from
// FaultRows alone, so a call listed only here is never picked by it; moving an entry to FaultRows
// makes it a candidate at once. The two tables are independent and nothing here checks that they
// are disjoint, so take the entry out of this one when a call gains a row there.
const std::vector<Exclusion>& Exclusions() {
    // The journal name comes first and the reason second. Both are plain character pointers, so a
    // swapped pair would still compile and the call would simply not be found. A method and a
    // global function of the same name need separate entries: ReleaseDC and
    // IDirectDrawSurface::ReleaseDC are both listed, because the lookup compares the whole string.
    // Entries keep only the pointers, so use string literals, which live as long as the program,
    // and not text built at run time.
    static const std::vector<Exclusion> rows = {
        {"WndProc", "the program's own window procedure, not a platform call"},
        {"DefWindowProcA", "its result is the message's default answer; it has no failure"},
        {"FindWindowA", "NULL (no other instance) is its answer in the clean run already"},
        {"GetDeviceCaps", "no failure result is documented for a valid screen DC"},
        {"OutputDebugStringA", "no result"},
        {"Sleep", "no result"},
        {"PostQuitMessage", "no result"},
        {"PeekMessageA", "FALSE means no message; it has no failure"},
        {"TranslateMessage", "its result says whether a character was made; it has no failure"},
        {"DispatchMessageA", "its result is the window procedure's"},
        {"EndPaint", "always nonzero"},
        {"ReleaseDC", "releases a DC the program got: does not fail on a valid object"},
        {"DeleteDC", "deletes what the program owns: does not fail on a valid object"},
        {"DeleteObject", "deletes what the program owns: does not fail on a valid object"},
        {"GlobalFree", "frees what the program owns: does not fail on a valid object"},
        {"CloseHandle", "closes what the program owns: does not fail on a valid object"},
        {"timeGetTime", "no failure"},
        {"CoUninitialize", "no result"},
        {"FreeLibrary", "frees what the program owns"},
        {"IDirectDrawSurface::ReleaseDC", "releases the DC GetDC gave: does not fail on a valid object"},
        {"IDirectDrawSurface::Unlock", "unlocks what Lock gave: does not fail on a valid object (a lost surface's lock goes with its memory)"},
        {"IDirectDraw::Release", "Release does not fail on a valid object"},
        {"IDirectDrawSurface::Release", "Release does not fail on a valid object"},
        {"IDirectDrawClipper::Release", "Release does not fail on a valid object"},
        {"IDirectDrawPalette::Release", "Release does not fail on a valid object"},
        {"IDirectSound::Release", "Release does not fail on a valid object"},
        {"IDirectSoundBuffer::Release", "Release does not fail on a valid object"},
        {"IDirectSoundBuffer::Stop", "its result is not examined and it does not fail on a valid buffer"},
        {"IDirect3D2::Release", "Release does not fail on a valid object"},
        {"IDirect3DDevice2::Release", "Release does not fail on a valid object"},
        {"IDirect3DRM::Release", "Release does not fail on a valid object"},
        {"IDirect3DRM2::Release", "Release does not fail on a valid object"},
        {"IDirect3DRMDevice2::Release", "Release does not fail on a valid object"},
        {"IDirect3DRMDevice2::GetWidth", "returns the width; no failure"},
        {"IDirect3DRMDevice2::GetHeight", "returns the height; no failure"},
        {"IDirect3DRMFrame2::Release", "Release does not fail on a valid object"},
        {"IDirect3DRMLight::Release", "Release does not fail on a valid object"},
        {"IDirect3DRMViewport::Release", "Release does not fail on a valid object"},
        {"IDirect3DRMWinDevice::Release", "Release does not fail on a valid object"},
    };
    // The vector is const and is not changed after construction, so its elements do not move.
    // FindExclusion depends on this when it hands out the address of an entry.
    return rows;
}

// Finds a call's row by an exact, case-sensitive match of the whole name, and returns a pointer
// into the static table that the caller must not delete. The name must come without its arguments:
// "IDirectDrawSurface::Flip" finds its row, but "IDirectDrawSurface::Flip(", the prefix the
// scenario counts in the journal, gives null. The interface is part of the name too, so "GetDC"
// and "IDirectDrawSurface::GetDC" lead to different rows with different failures.
const FaultRow* FindRow(const std::string& call) {
    // The loop variable has to stay a reference, because its address is what gets returned: with a
    // copy per pass the caller would receive a pointer to a dead local. Rows are tried in table
    // order, so "LoadCursorA" fails against LoadIconA, matches the second row and yields the
    // address of element 1. The comparison is by content, since one side is a std::string.
    for (const FaultRow& r : FaultRows())
        if (call == r.call) return &r;
    // Null means only that the call has no failure to drive, not that it is unknown. "Sleep" gives
    // null here and still has an entry in Exclusions, so a caller must ask FindExclusion as well
    // before it reports a call as missing from the tables.
    return nullptr;
}

// The counterpart of FindRow for the other table, with the same matching rule and the same
// ownership: the entry belongs to the static table and stays valid until the program exits. It
// does not look at FaultRows, so a result here says nothing about whether a row exists as well.
const Exclusion* FindExclusion(const std::string& call) {
    // A linear scan that stops at the first match: "Sleep" is compared with the five entries
    // before it and returned as the sixth. If a name were entered twice, the later reason would
    // never be seen through this lookup.
    for (const Exclusion& e : Exclusions())
        if (call == e.call) return &e;
    // The caller must test for null before it reads the reason. "BitBlt" ends here because it is a
    // driven call with a row of its own; a name for which FindRow gives null too is in neither
    // table.
    return nullptr;
}

} // namespace reliability
