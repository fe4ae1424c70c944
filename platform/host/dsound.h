// DirectSound and COM initialisation of the stand-in: the device, its buffers (voices) and
// the CoInitialize bracket.
#pragma once

#include "platform/host/ddraw.h" // IUnknown

#define DS_OK ((HRESULT)0)
#define HOST_DSERR(code) ((HRESULT)(0x88780000u | (code)))
#define DSERR_ALLOCATED HOST_DSERR(10)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_NODRIVER HOST_DSERR(120)

#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT Stop() = 0;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound : IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) = 0;
};
typedef IDirectSound* LPDIRECTSOUND;

HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* out, IUnknown* outer);

HRESULT WINAPI CoInitialize(LPVOID reserved);
void WINAPI CoUninitialize();
