// The multimedia timer of the stand-in: timeGetTime, the process's timer period and the ticks
// that the main thread's Sleep wakes on.
#include "platform/host/clock.h"
#include "platform/host/core.h"
#include "platform/host/hostctl.h"
#include "platform/host/timer_model.h"

#include <map>

namespace host {
namespace {

constexpr uint64_t kCycle = 1ull << 32; // timeGetTime wraps here; the tick grid starts again

struct TimerState {
    std::map<UINT, int> periods; // begun and not yet ended: how many times each
    bool capsSet = false;        // SetTimerCaps; else the platform's own
    TIMECAPS caps = {1, 1};
};

TimerState& T() {
    static auto* t = new TimerState;
    return *t;
}

const bool registered = [] {
    OnReset([] { T() = TimerState{}; });
    return true;
}();

TIMECAPS Caps() {
    if (T().capsSet) return T().caps;
    // What Windows 10 reports (the documentation gives no values) and what Wine 8 answers.
    return CurrentPlatform() == Platform::Wine ? TIMECAPS{1, 65535} : TIMECAPS{1, 1000000};
}

// Tick k comes at k * num / den ms into the 32-bit cycle, on the millisecond below. Since
// Windows 10 2004 a process that has asked for no finer period gets the default 15.625 ms
// (1000 / 64), whatever other programs ask for. Wine counts and sleeps to the millisecond.
struct Tick {
    uint64_t num;
    uint64_t den;
};

Tick CurrentTick() {
    if (CurrentPlatform() == Platform::Wine) return {1, 1};
    std::lock_guard<HostMutex> g(Lock());
    if (!T().periods.empty() && T().periods.begin()->first < 16)
        return {T().periods.begin()->first, 1};
    return {1000, 64};
}

uint64_t TickTime(uint64_t k, Tick t) {
    return k * t.num / t.den;
}

} // namespace

DWORD TimerReading(DWORD now) {
    Tick t = CurrentTick();
    // The last tick whose millisecond has come: k * num / den < now + 1.
    uint64_t k = (((uint64_t)now + 1) * t.den + t.num - 1) / t.num - 1;
    return (DWORD)TickTime(k, t);
}

DWORD TimerSleepLength(DWORD now, DWORD ms) {
    if (ms == 0) return 0; // gives up the time slice only
    Tick t = CurrentTick();
    uint64_t due = (uint64_t)now + ms;
    uint64_t cycle = due & ~(kCycle - 1), into = due - cycle;
    uint64_t k = (into * t.den + t.num - 1) / t.num; // the first tick at or after `into`
    uint64_t wake = TickTime(k, t);
    if (wake > kCycle) wake = kCycle;
    return (DWORD)(cycle + wake - now);
}

void SetTimerCaps(UINT periodMin, UINT periodMax) {
    std::lock_guard<HostMutex> g(Lock());
    T().capsSet = true;
    T().caps = TIMECAPS{periodMin, periodMax};
}

std::vector<UINT> TimerPeriods() {
    std::lock_guard<HostMutex> g(Lock());
    std::vector<UINT> out;
    for (auto& [period, count] : T().periods)
        out.insert(out.end(), (size_t)count, period);
    return out;
}

} // namespace host

using namespace host;

DWORD WINAPI timeGetTime() {
    // The tick model is Windows' timer on the virtual clock; a machine's clock reads as it is,
    // as its Sleep sleeps to the millisecond.
    if (MachineClock()) return Now();
    return TimerReading(Now());
}

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    if (caps)
        Record("timeGetDevCaps(caps, %u)", size);
    else
        Record("timeGetDevCaps(0, %u)", size);
    long long r = 0;
    if (Failing("timeGetDevCaps", &r)) return (MMRESULT)r;
    if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO; // as documented; Wine too
    *caps = Caps();
    return MMSYSERR_NOERROR;
}

namespace {
// Within what timeGetDevCaps reports: the only periods timeBeginPeriod and timeEndPeriod take.
bool PeriodInRange(UINT period) {
    TIMECAPS caps = Caps();
    return period != 0 && period >= caps.wPeriodMin && period <= caps.wPeriodMax;
}
} // namespace

MMRESULT WINAPI timeBeginPeriod(UINT period) {
    Record("timeBeginPeriod(%u)", period);
    long long r = 0;
    if (Failing("timeBeginPeriod", &r)) return (MMRESULT)r;
    if (!PeriodInRange(period)) return TIMERR_NOCANDO;
    std::lock_guard<HostMutex> g(Lock());
    ++T().periods[period];
    return TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT period) {
    Record("timeEndPeriod(%u)", period);
    long long r = 0;
    if (Failing("timeEndPeriod", &r)) return (MMRESULT)r;
    if (!PeriodInRange(period)) return TIMERR_NOCANDO;
    std::lock_guard<HostMutex> g(Lock());
    auto it = T().periods.find(period);
    if (it == T().periods.end()) {
        // Each begin must be matched by an end of the same period. Wine answers success.
        Record("host: timeEndPeriod(%u) without a timeBeginPeriod(%u) to match", period, period);
        return TIMERR_NOERROR;
    }
    if (--it->second == 0) T().periods.erase(it);
    return TIMERR_NOERROR;
}
