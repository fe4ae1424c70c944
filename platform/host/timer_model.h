// The timer's ticks, as the main thread's Sleep meets them (kernel32.cpp) and timeGetTime
// reads them (winmm.cpp). Included by platform/host/*.cpp only.
#pragma once

#include "platform/host/win32_types.h"

namespace host {

// What timeGetTime reads at `now` on the virtual clock: the time of the last timer tick.
DWORD TimerReading(DWORD now);
// How far Sleep(ms), called at `now`, moves the virtual clock: to the first tick at or after
// now + ms.
DWORD TimerSleepLength(DWORD now, DWORD ms);

} // namespace host
