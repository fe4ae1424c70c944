// The 1 ms timer period the saver holds while it runs. Since Windows 10 version 2004 a process
// that asks for none gets the default 15.625 ms, whatever other programs ask for: Sleep then
// wakes only on those ticks and the frames come 46.9 or 62.5 ms apart instead of 50.
#pragma once

#include "platform/winapi.h"

// Asks for 1 ms, or the nearest period timeGetDevCaps allows. The period granted, or 0 when
// the caps or the period were refused (the saver then runs at the default resolution).
UINT BeginTimerPeriod();
// Gives back what BeginTimerPeriod granted; nothing for 0.
void EndTimerPeriod(UINT period);

// Held in WinMain from the point where the saver is going to run: given back on every return.
struct TimerPeriod {
    TimerPeriod() : period(BeginTimerPeriod()) {}
    ~TimerPeriod() { EndTimerPeriod(period); }
    TimerPeriod(const TimerPeriod&) = delete;
    TimerPeriod& operator=(const TimerPeriod&) = delete;
    UINT period;
};
