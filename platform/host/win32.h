// Host stand-in for the Win32/DirectX subset the saver uses. Product code reaches this only
// through platform/winapi.h; tests and tools use hostctl.h to drive it.
#pragma once

#include "platform/host/win32_types.h"
#include "platform/host/kernel32.h"
#include "platform/host/user32.h"
#include "platform/host/monitors.h"
#include "platform/host/gdi32.h"
#include "platform/host/bitmaps.h"
#include "platform/host/winmm.h"
#include "platform/host/ddraw.h"
#include "platform/host/d3d.h"
#include "platform/host/input.h"
#include "platform/host/dsound.h"
#include "platform/host/mmaudio.h"
#include "platform/host/threads.h"
