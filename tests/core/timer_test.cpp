// The stand-in's multimedia timer: the 15.625 ms ticks a process gets unless it holds a finer
// period, the periods it accepts, and Wine, which sleeps to the millisecond.
#include "tests/support/fixture.h"

#include <string>
#include <vector>

namespace {

class StandInTimer : public HostTest {
  protected:
    // Where Sleep(ms) from `start` ends.
    static DWORD SleepFrom(DWORD start, DWORD ms) {
        host::SetTime(start);
        Sleep(ms);
        return host::Time();
    }
    static DWORD ReadAt(DWORD t) {
        host::SetTime(t);
        return timeGetTime();
    }
};

TEST_F(StandInTimer, WithoutAPeriodSleepEndsOnATickAndTheCountReadsTheLastOne) {
    struct Case {
        const char* name;
        DWORD start, ms, end;
    };
    const Case cases[] = {
        {"50 ms from 0: the fourth tick, 62.5", 0, 50, 62},
        {"due between ticks: the next one", 62, 38, 109},
        {"due on a tick: that one", 31, 31, 62},
        {"1 ms: to the next tick", 0, 1, 15},
        {"1 ms from between ticks", 20, 1, 31},
        {"0: at once", 20, 0, 20},
        {"1000 ms: 64 ticks exactly", 0, 1000, 1000},
        {"across the wrap: the ticks start again at 0", 0xFFFFFFF0u, 0x30, 46},
        {"the count's last tick is its wrap", 0xFFFFFFFCu, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SleepFrom(c.start, c.ms), c.end);
        if (c.ms) {
            EXPECT_EQ(timeGetTime(), c.end) << "woken on a tick";
        }
    }
    struct Reading {
        DWORD at, reads;
    };
    const Reading readings[] = {{0, 0},   {14, 0},  {15, 15},     {30, 15},
                                {61, 46}, {62, 62}, {1000, 1000}, {0xFFFFFFFFu, 0xFFFFFFF1u}};
    for (const Reading& r : readings)
        EXPECT_EQ(ReadAt(r.at), r.reads) << "at " << r.at;
}

TEST_F(StandInTimer, TheFinestPeriodHeldSetsTheTicks) {
    struct Case {
        const char* name;
        std::vector<UINT> begun;
        std::vector<UINT> ended;
        DWORD sleepEnd; // Sleep(5) from 0
        DWORD reading;  // timeGetTime at 7
    };
    const Case cases[] = {
        {"none", {}, {}, 15, 0},
        {"1 ms", {1}, {}, 5, 7},
        {"4 ms", {4}, {}, 8, 4},
        {"4 and 1 ms: the finer", {4, 1}, {}, 5, 7},
        {"16 ms: no coarser than the default", {16}, {}, 15, 0},
        {"1 ms twice, ended once", {1, 1}, {1}, 5, 7},
        {"1 ms, ended", {1}, {1}, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Reset();
        for (UINT p : c.begun)
            ASSERT_EQ(timeBeginPeriod(p), (MMRESULT)TIMERR_NOERROR);
        for (UINT p : c.ended)
            ASSERT_EQ(timeEndPeriod(p), (MMRESULT)TIMERR_NOERROR);
        EXPECT_EQ(SleepFrom(0, 5), c.sleepEnd);
        EXPECT_EQ(ReadAt(7), c.reading);
    }
    EXPECT_TRUE(host::JournalWith("host: ").empty());
}

TEST_F(StandInTimer, WineSleepsAndCountsToTheMillisecondWithoutAPeriod) {
    host::SetPlatform(host::Platform::Wine);
    EXPECT_EQ(SleepFrom(0, 5), 5u);
    EXPECT_EQ(SleepFrom(62, 38), 100u);
    EXPECT_EQ(ReadAt(7), 7u);
}

TEST_F(StandInTimer, ScheduledActionsComeAtTheirOwnTimesBetweenTicks) {
    DWORD when = 0, read = 0;
    host::At(20, [&] {
        when = host::Time();
        read = timeGetTime();
    });
    EXPECT_EQ(SleepFrom(0, 50), 62u);
    EXPECT_EQ(when, 20u);
    EXPECT_EQ(read, 15u) << "the count still shows the last tick";
}

TEST_F(StandInTimer, CapsAndPeriodsAreAnsweredAsWindowsAndWineDo) {
    struct Case {
        const char* name;
        host::Platform platform;
        UINT capsMin, capsMax; // SetTimerCaps when capsMin is not 0
        MMRESULT (*call)();
        MMRESULT result;
    };
    static TIMECAPS caps;
    const auto win = host::Platform::Windows, wine = host::Platform::Wine;
    const Case cases[] = {
        {"caps, null record", win, 0, 0, [] { return timeGetDevCaps(nullptr, sizeof caps); },
         TIMERR_NOCANDO},
        {"caps, record too small", win, 0, 0, [] { return timeGetDevCaps(&caps, 4); },
         TIMERR_NOCANDO},
        {"caps, a larger size", wine, 0, 0, [] { return timeGetDevCaps(&caps, 16); },
         MMSYSERR_NOERROR},
        {"begin 0", win, 0, 0, [] { return timeBeginPeriod(0); }, TIMERR_NOCANDO},
        {"begin 1000000 on Windows", win, 0, 0, [] { return timeBeginPeriod(1000000); },
         TIMERR_NOERROR},
        {"begin 1000001 on Windows", win, 0, 0, [] { return timeBeginPeriod(1000001); },
         TIMERR_NOCANDO},
        {"begin 65535 on Wine", wine, 0, 0, [] { return timeBeginPeriod(65535); }, TIMERR_NOERROR},
        {"begin 65536 on Wine", wine, 0, 0, [] { return timeBeginPeriod(65536); }, TIMERR_NOCANDO},
        {"begin below the caps set", win, 2, 100, [] { return timeBeginPeriod(1); },
         TIMERR_NOCANDO},
        {"end out of range", win, 0, 0, [] { return timeEndPeriod(0); }, TIMERR_NOCANDO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Reset();
        host::SetPlatform(c.platform);
        if (c.capsMin) host::SetTimerCaps(c.capsMin, c.capsMax);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_TRUE(host::JournalWith("host: ").empty()) << "refusals are answers, not misuse";
        if (c.result != MMSYSERR_NOERROR) {
            EXPECT_TRUE(host::TimerPeriods().empty());
        }
    }

    struct Caps {
        host::Platform platform;
        UINT capsMin, capsMax;
        UINT reportedMin, reportedMax;
    };
    const Caps reported[] = {
        {win, 0, 0, 1, 1000000}, {wine, 0, 0, 1, 65535}, {win, 2, 100, 2, 100}};
    for (const Caps& r : reported) {
        host::Reset();
        host::SetPlatform(r.platform);
        if (r.capsMin) host::SetTimerCaps(r.capsMin, r.capsMax);
        caps = TIMECAPS{0, 0};
        ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), (MMRESULT)MMSYSERR_NOERROR);
        EXPECT_EQ(caps.wPeriodMin, r.reportedMin);
        EXPECT_EQ(caps.wPeriodMax, r.reportedMax);
        EXPECT_EQ(host::Journal(), std::vector<std::string>{"timeGetDevCaps(caps, 8)"});
    }
}

TEST_F(StandInTimer, AnEndWithoutItsBeginIsMisuse) {
    ASSERT_EQ(timeBeginPeriod(2), (MMRESULT)TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR) << "as Wine answers";
    EXPECT_EQ(host::TimerPeriods(), std::vector<UINT>{2});
    EXPECT_EQ(host::Journal(),
              (std::vector<std::string>{"timeBeginPeriod(2)", "timeEndPeriod(1)",
                                        "host: timeEndPeriod(1) without a timeBeginPeriod(1) "
                                        "to match"}));
}

TEST_F(StandInTimer, FailedCallsChangeNothing) {
    host::FailCall("timeGetDevCaps", MMSYSERR_ERROR);
    TIMECAPS caps = {7, 7};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), (MMRESULT)MMSYSERR_ERROR);
    EXPECT_EQ(caps.wPeriodMin, 7u);
    host::FailCall("timeBeginPeriod", TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOCANDO);
    EXPECT_TRUE(host::TimerPeriods().empty());
    EXPECT_EQ(SleepFrom(0, 5), 15u) << "not in force";
    ASSERT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
    host::FailCall("timeEndPeriod", TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOCANDO);
    EXPECT_EQ(host::TimerPeriods(), std::vector<UINT>{1}) << "still held";
}

} // namespace
