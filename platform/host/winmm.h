// Windows multimedia pieces of the stand-in: the millisecond clock (joysticks: input.h).
#pragma once

#include "platform/host/win32_types.h"

DWORD WINAPI timeGetTime();

// MCI notifications to a window.
#define MM_MCINOTIFY 0x03B9
#define MCI_NOTIFY_SUCCESSFUL 0x0001
