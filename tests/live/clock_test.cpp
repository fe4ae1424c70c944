// The live clock's Sleep: never shorter than asked in timeGetTime's milliseconds, counted from
// the millisecond it was asked in, and the before-sleep call only on the thread that set it.
#include "platform/live/monotonic_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using live::MonotonicClock;

TEST(MonotonicClock, SleepEndsNoEarlierThanTheMillisecondAsked) {
    MonotonicClock clock;
    for (DWORD ms : {0u, 1u, 2u, 3u, 7u, 1u, 1u}) {
        const DWORD before = clock.Milliseconds();
        clock.Sleep(ms);
        const DWORD after = clock.Milliseconds();
        EXPECT_GE(after - before, ms) << "Sleep(" << ms << ")";
    }
    EXPECT_GT(clock.SleptMicroseconds(), 0);
}

std::atomic<int> calls{0};

TEST(MonotonicClock, TheBeforeSleepCallRunsOnlyOnTheThreadThatSetIt) {
    MonotonicClock clock;
    calls = 0;
    clock.SetBeforeSleep([] { ++calls; });
    const DWORD asked = clock.Milliseconds();
    clock.Sleep(2);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_GE(clock.Milliseconds() - asked, 2u);
    std::thread other([&clock] {
        clock.Sleep(1);
        clock.Sleep(0);
    });
    other.join();
    EXPECT_EQ(calls.load(), 1) << "another thread's sleeps";
    clock.Sleep(0);
    EXPECT_EQ(calls.load(), 2);
    clock.SetBeforeSleep(nullptr);
    clock.Sleep(1);
    EXPECT_EQ(calls.load(), 2) << "after it was taken away";
}

} // namespace
