// The stand-in's threads and its sound device clock, shared by threads.cpp, waveout.cpp and
// kernel32.cpp. Included by platform/host/*.cpp only.
#pragma once

#include "platform/host/win32_types.h"

namespace host {

// The sound device's own millisecond clock (never the main thread's virtual clock).
DWORD DeviceNow();
// Sleep on a thread that CreateThread started: runs on the device clock and returns true;
// false on any other thread (whose Sleep runs on the main clock).
bool DeviceSleep(DWORD ms);

} // namespace host
