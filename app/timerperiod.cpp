// The timer period held while the saver runs.
#include "app/timerperiod.h"

UINT BeginTimerPeriod() {
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR) return 0;
    UINT period = 1;
    if (period < caps.wPeriodMin) period = caps.wPeriodMin;
    if (period > caps.wPeriodMax) period = caps.wPeriodMax;
    if (timeBeginPeriod(period) != TIMERR_NOERROR) return 0;
    return period;
}

void EndTimerPeriod(UINT period) {
    if (period) timeEndPeriod(period);
}
