// The clock seam: which clock the stand-in's time calls read.
#include "platform/host/clock.h"

#include "platform/host/core.h"

#include <atomic>

namespace host {
namespace {
std::atomic<Clock*> installed{nullptr}; // read by every thread that asks the time
// A fresh machine runs on the deterministic platform again.
const bool registered = [] {
    OnReset([] { installed.store(nullptr); });
    return true;
}();
} // namespace

void SetClock(Clock* clock) {
    installed.store(clock);
}

Clock* MachineClock() {
    return installed.load(std::memory_order_relaxed);
}

} // namespace host
