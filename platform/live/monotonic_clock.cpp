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

void MonotonicClock::Sleep(DWORD ms) {
    long long start = NowMicroseconds();
    timespec want = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    // A signal (the close request) cuts a sleep short; the rest is slept, as Windows sleeps
    // through it: the close is seen at the next look at the queue.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &want, &want) == EINTR) {
    }
    slept_ += NowMicroseconds() - start;
}

} // namespace live
