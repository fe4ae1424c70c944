// Where the stand-in's time comes from: the virtual clock that tests set and Sleep advances
// (the default), or a clock of the machine's that a live program installs. timeGetTime,
// QueryPerformanceCounter, message times, Sleep on every thread and the sound device's clock
// all follow the one in force.
#pragma once

#include "platform/host/win32_types.h"

namespace host {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DWORD Milliseconds() = 0;    // what timeGetTime reports
    virtual LONGLONG Microseconds() = 0; // what QueryPerformanceCounter reports (1 MHz)
    virtual void Sleep(DWORD ms) = 0;    // blocks the calling thread
};

// From now on time comes from `clock`; null goes back to the virtual clock.
void SetClock(Clock* clock);
// The machine's clock in force, or null while the virtual clock runs.
Clock* MachineClock();

} // namespace host
