// The machine's monotonic clock as the stand-in's clock: timeGetTime in milliseconds and the
// performance counter in microseconds from CLOCK_MONOTONIC, Sleep for real. It also keeps how
// long the program slept, for the load the frame-rate display shows, and can call back the
// thread that asks for it each time that thread goes to sleep.
#pragma once

#include "platform/host/clock.h"

#include <atomic>
#include <thread>

namespace live {

class MonotonicClock : public host::Clock {
  public:
    DWORD Milliseconds() override;
    LONGLONG Microseconds() override;
    void Sleep(DWORD ms) override;
    // Microseconds spent in Sleep, on any thread, and waiting for input (AddWaited).
    long long SleptMicroseconds() const { return slept_.load(); }
    // Time the main thread spent blocked waiting for input.
    void AddWaited(long long us) { slept_ += us; }
    // From now on `hook` runs each time the calling thread is about to sleep (other threads
    // sleep without it); null: no more.
    void SetBeforeSleep(void (*hook)());

  private:
    std::atomic<long long> slept_{0};
    std::atomic<void (*)()> beforeSleep_{nullptr};
    std::atomic<std::thread::id> sleeper_{};
};

} // namespace live
