// Windows multimedia pieces of the stand-in: the millisecond clock (joysticks: input.h).
#pragma once

#include "platform/host/win32_types.h"

DWORD WINAPI timeGetTime();

// Result codes shared by the winmm calls.
typedef UINT MMRESULT;
#define MMSYSERR_BASE 0
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR (MMSYSERR_BASE + 1)
#define MMSYSERR_BADDEVICEID (MMSYSERR_BASE + 2)
#define MMSYSERR_NODRIVER (MMSYSERR_BASE + 6)
#define MMSYSERR_NOMEM (MMSYSERR_BASE + 7)
#define MMSYSERR_INVALPARAM (MMSYSERR_BASE + 11)

// MCI notifications to a window.
#define MM_MCINOTIFY 0x03B9
#define MCI_NOTIFY_SUCCESSFUL 0x0001
