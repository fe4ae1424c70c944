// The live clock: CLOCK_MONOTONIC, never set back or stepped by the wall clock.
#include "platform/live/monotonic_clock.h"

#include <cerrno>
#include <ctime>

namespace live {
namespace {
long long NowMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}
} // namespace

DWORD MonotonicClock::Milliseconds() {
    return (DWORD)(NowMicroseconds() / 1000);
}

LONGLONG MonotonicClock::Microseconds() {
    return NowMicroseconds();
}

void MonotonicClock::SetBeforeSleep(void (*hook)()) {
    sleeper_ = std::this_thread::get_id();
    beforeSleep_ = hook;
}

void MonotonicClock::Sleep(DWORD ms) {
    long long start = NowMicroseconds();
    // The hook's time is part of the sleep: the wake-up stays where it was asked for.
    if (void (*hook)() = beforeSleep_.load())
        if (std::this_thread::get_id() == sleeper_.load()) hook();
    // Until the millisecond `ms` after the current one begins, as Windows wakes a sleeper at a
    // tick of its 1 ms timer: a frame due at a timeGetTime value is woken when that value comes,
    // however far into its millisecond the program asked.
    long long until = (start / 1000 + (long long)ms) * 1000;
    timespec want = {(time_t)(until / 1000000), (long)(until % 1000000) * 1000L};
    // A signal (the close request) cuts a sleep short; the rest is slept, as Windows sleeps
    // through it: the close is seen at the next look at the queue.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &want, nullptr) == EINTR) {
    }
    slept_ += NowMicroseconds() - start;
}

} // namespace live
