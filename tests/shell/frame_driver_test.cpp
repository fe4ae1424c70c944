// The frame pacing loop and RunFrame's message pump.
#include "app/timerperiod.h"
#include "tests/shell/fake_ddraw.h"
#include "tests/shell/shell_fixture.h"

#include <string>
#include <vector>

namespace {

// A frame callback driven by a script: how long each frame takes (virtual milliseconds),
// and after how many frames it asks for the close.
struct FrameScript {
    // Virtual length of each frame, by index. A frame past the end of the list takes no time, so
    // {} makes them all instant.
    std::vector<DWORD> durations;
    // With the default 0 the close is never asked for, because the count is already 1 at the first
    // comparison; set it before running the loop.
    size_t frames = 0;
    std::vector<DWORD> starts;
};
// At file level because a frame callback takes no arguments.
FrameScript script;

// Moves the virtual clock to act as the frame's running time: started at 50 with a duration of
// 175, it returns at 225. The start is recorded first, so the size of the list is the number of
// the current frame and k its index.
int ScriptedFrame() {
    DWORD now = timeGetTime();
    script.starts.push_back(now);
    size_t k = script.starts.size() - 1;
    if (k < script.durations.size()) host::SetTime(now + script.durations[k]);
    if (script.starts.size() == script.frames) RequestClose();
    return 0;
}

// When each frame starts on the virtual clock; the close is asked for after `framesWanted`.
std::vector<DWORD> frameTimes;
// Compared for equality, so set this and clear frameTimes before the loop starts.
size_t framesWanted = 0;
int TimedFrame() {
    frameTimes.push_back(host::Time());
    if (frameTimes.size() == framesWanted) RequestClose();
    return 0;
}

int frameCalls = 0;
int CountingFrame() {
    ++frameCalls;
    return 0;
}

// The lengths of the journalled sleeps. The prefix "Sleep(" is six characters, so "Sleep(50)"
// leaves "50)" and stoul stops at the parenthesis.
std::vector<DWORD> Sleeps() {
    std::vector<DWORD> out;
    for (auto& line : host::JournalWith("Sleep("))
        out.push_back((DWORD)std::stoul(line.substr(6)));
    return out;
}

class FrameDriver : public ShellTest {
  protected:
    // The script and the counter outlive a test, so they are reset here. frameTimes and
    // framesWanted are not: a test that uses TimedFrame sets them itself.
    void SetUp() override {
        ShellTest::SetUp();
        script = FrameScript{};
        frameCalls = 0;
    }
};

// The late cases follow from the due times. With 175 the first frame runs from 50 to 225, past the
// due times 100, 150 and 200, so three frames run at 225 and a sleep of 25 reaches the one due at
// 250. With 200 it ends at 250, four intervals after its own start: the backlog is dropped, two
// frames run at 250 and the next comes at 300.
TEST_F(FrameDriver, PacingKeepsTheScheduleCatchesUpAndDropsFrames) {
    struct Case {
        const char* name;
        DWORD start;
        int interval;
        std::vector<DWORD> durations;
        std::vector<DWORD> offsets; // frame starts after the loop's start
        std::vector<DWORD> sleeps;  // the last one comes before the pass that finds WM_QUIT
    };
    const Case cases[] = {
        {"on time: the first frame one interval after the start",
         1000,
         50,
         {},
         {50, 100, 150, 200},
         {50, 50, 50, 50, 50}},
        {"3.5 intervals late: three frames at once, then the old schedule",
         0,
         50,
         {175},
         {50, 225, 225, 225, 250, 300},
         {50, 25, 50, 50}},
        {"just under four intervals: still caught up",
         0,
         50,
         {199},
         {50, 249, 249, 249, 250, 300},
         {50, 1, 50, 50}},
        {"four intervals: dropped", 0, 50, {200}, {50, 250, 250, 300}, {50, 50, 50}},
        {"10 intervals: two frames at once, then one interval later",
         0,
         50,
         {500},
         {50, 550, 550, 600, 650},
         {50, 50, 50, 50}},
        {"the count wraps past 2^32",
         0xFFFFFFFFu - 74,
         50,
         {},
         {50, 100, 150, 200},
         {50, 50, 50, 50, 50}},
        {"late across the wrap",
         0xFFFFFFFFu - 99,
         50,
         {175},
         {50, 225, 225, 225, 250, 300},
         {50, 25, 50, 50}},
        {"interval 0: back to back, never sleeping", 7, 0, {3, 3}, {0, 3, 6}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ASSERT_NE(StartMainWindow(), nullptr);
        ASSERT_EQ(BeginTimerPeriod(), 1u) << "as WinMain holds it: the schedule to the ms";
        GiveDirectDraw();
        InitApplication();
        SetFrameInterval(c.interval);
        SetFrameProc(ScriptedFrame);
        // SetUp ran once for the whole table; without this the starts of the previous case would
        // still count towards the close.
        script = FrameScript{};
        script.durations = c.durations;
        script.frames = c.offsets.size();
        // Set after the start-up calls so that the loop begins exactly at c.start. The journal is
        // cleared here too, leaving only the loop's own sleeps to compare.
        host::SetTime(c.start);
        host::ClearJournal();

        RunFrameLoop(); // ends with the WM_QUIT that the last frame's RequestClose posts

        std::vector<DWORD> offsets;
        // Unsigned subtraction keeps the offsets right across the wrap: from a start 75 ms before
        // 2^32, a frame at clock value 25 gives 100.
        for (DWORD t : script.starts)
            offsets.push_back(t - c.start);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(Sleeps(), c.sleeps);
    }
}

TEST_F(FrameDriver, FramesComeEvenlyWhenTheTimerPeriodIsHeld) {
    // Without the period Windows wakes the loop on 15.625 ms ticks (62, 109, 156, 203, 250,
    // 312, ...): 3, 3, 3, 3, then 4 ticks between frames, 50 ms on average.
    const std::vector<DWORD> ticks = {47, 47, 47, 47, 62, 47, 47, 47, 47, 62};
    const std::vector<DWORD> even(10, 50);
    struct Case {
        const char* name;
        host::Platform platform;
        bool period;
        DWORD first; // the first frame's start
        std::vector<DWORD> intervals;
    };
    const Case cases[] = {
        {"Windows, no period asked for", host::Platform::Windows, false, 62, ticks},
        {"Windows, 1 ms", host::Platform::Windows, true, 50, even},
        {"Wine sleeps to the ms without it", host::Platform::Wine, false, 50, even},
        {"Wine, 1 ms", host::Platform::Wine, true, 50, even},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        host::SetPlatform(c.platform);
        ASSERT_NE(StartMainWindow(), nullptr);
        if (c.period) {
            ASSERT_EQ(BeginTimerPeriod(), 1u);
        }
        GiveDirectDraw();
        InitApplication();
        SetFrameProc(TimedFrame);
        frameTimes.clear();
        // Eleven starts give ten intervals. The tick pattern adds up to 2 * (4 * 47 + 62) = 500,
        // the same as ten even intervals of 50.
        framesWanted = 11;

        RunFrameLoop();

        ASSERT_EQ(frameTimes.size(), framesWanted);
        // An absolute time, not an offset, so it relies on the clock reading 0 when the loop
        // begins.
        EXPECT_EQ(frameTimes[0], c.first);
        std::vector<DWORD> intervals;
        for (size_t k = 1; k < frameTimes.size(); ++k)
            intervals.push_back(frameTimes[k] - frameTimes[k - 1]);
        EXPECT_EQ(intervals, c.intervals);
        EXPECT_EQ(frameTimes.back() - frameTimes.front(), 500u) << "50 ms on average either way";
        if (c.period) {
            for (DWORD d : intervals)
                EXPECT_TRUE(d >= 49 && d <= 51) << d << " ms between frames";
        }
    }
}

// A message is dropped only when full screen, WM_SYSKEYUP and one of the two keys come together;
// the other rows change one of these at a time and expect normal delivery.
TEST_F(FrameDriver, RunFrameDropsAltEscAndAltTabReleasesOnlyInFullScreen) {
    struct Case {
        const char* name;
        DWORD coopFlags;
        UINT msg;
        WPARAM key;
        bool dispatched;
    };
    const DWORD fullScreen = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT;
    const Case cases[] = {
        {"full screen Alt+Esc up", fullScreen, WM_SYSKEYUP, VK_ESCAPE, false},
        {"full screen Alt+Tab up", fullScreen, WM_SYSKEYUP, VK_TAB, false},
        {"full screen Alt+Enter up", fullScreen, WM_SYSKEYUP, VK_RETURN, true},
        {"full screen Alt+Tab down", fullScreen, WM_SYSKEYDOWN, VK_TAB, true},
        {"full screen Esc key up", fullScreen, WM_KEYUP, VK_ESCAPE, true},
        {"windowed Alt+Esc up", DDSCL_NORMAL, WM_SYSKEYUP, VK_ESCAPE, true},
        {"windowed Alt+Tab up", DDSCL_NORMAL, WM_SYSKEYUP, VK_TAB, true},
    };
    HWND w = StartRunning();
    ASSERT_NE(w, nullptr);
    SetFrameProc(CountingFrame); // the pump alone: the scene would end on a key's release
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the display state, so one running window serves both modes.
        g_DDraw.coopFlags = c.coopFlags;
        host::PostInput(w, c.msg, c.key, 0x20000001);
        host::ClearJournal();
        EXPECT_EQ(RunFrame(), 1);
        char args[64];
        // Builds the start of a journal line up to the comma after the key, such as 0x0105, 0x1b
        // for Alt+Esc up; the lParam is left out of the match. Looking for TranslateMessage as
        // well as WndProc shows that a dropped key skips both steps.
        snprintf(args, sizeof args, "(%s, 0x%04x, 0x%llx,", host::Name(w).c_str(), c.msg,
                 (unsigned long long)c.key);
        EXPECT_EQ(Has(std::string("WndProc") + args), c.dispatched);
        EXPECT_EQ(Has(std::string("TranslateMessage") + args), c.dispatched);
    }
}

// Windows hands out posted messages first, then WM_QUIT, then input, and WM_PAINT last. So WM_USER
// is taken before the quit, while the mouse move and the paint must still be waiting afterwards,
// and no frame may run.
TEST_F(FrameDriver, WmQuitEndsRunFrameAtOnceAndLeavesTheRestQueued) {
    HWND w = StartRunning();
    SetFrameProc(CountingFrame);
    PostMessageA(w, WM_USER, 1, 0);
    PostQuitMessage(0);
    host::PostInput(w, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    InvalidateRect(w, nullptr, TRUE);
    EXPECT_EQ(RunFrame(), 0);
    EXPECT_EQ(frameCalls, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_MOUSEMOVE);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_PAINT);
}

TEST_F(FrameDriver, RunFrameRunsTheFrameAfterTheQueueIsEmptyAndSkipsAMissingCallback) {
    HWND w = StartRunning();
    PostMessageA(w, WM_USER, 0, 0);
    // Stored directly because SetFrameProc refuses null.
    AppState.frameProc = nullptr; // a program that registered none
    EXPECT_EQ(RunFrame(), 1) << "no frame callback: the frame is skipped, not called";

    SetFrameProc(CountingFrame);
    PostMessageA(w, WM_USER, 0, 0);
    EXPECT_EQ(RunFrame(), 1);
    EXPECT_EQ(frameCalls, 1);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "everything was handled first";
}

// Expected course: the first wait ends at 400 with a message that leaves the program inactive, so
// RunFrame waits again; the second ends at 900 with the switch back, and the frame then runs in
// the same call. That makes two waits, and two frames counting the one run before the switch away.
TEST_F(FrameDriver, InactiveRunFrameWaitsForTheMessageThatActivatesAgain) {
    ASSERT_NE(StartRunning(), nullptr);
    shell_test::FakeSurface primary;
    g_DDraw.primary = &primary;
    SetFrameProc(CountingFrame);
    RunFrame(); // the creation's paint
    host::SetTime(100);
    host::SwitchAway();
    ASSERT_EQ(AppState.active, 0);
    host::At(400, [] { SendMessageA(AppState.hWnd, WM_USER, 0, 0); }); // not activating
    host::At(900, [] { host::SwitchBack(); });
    host::ClearJournal();

    EXPECT_EQ(RunFrame(), 1);
    EXPECT_EQ(host::Time(), 900u) << "no frame ran while inactive";
    EXPECT_EQ(AppState.active, 1);
    EXPECT_EQ(frameCalls, 2);
    EXPECT_EQ(Lines("WaitMessage()").size(), 2u);
    EXPECT_TRUE(host::DebugOutput().empty()) << "the surfaces were intact";
    // The count covers both RunFrame calls and the switch away, so a check of the surface on each
    // frame would make it larger.
    EXPECT_EQ(primary.isLostCalls, 1);
    g_DDraw.primary = nullptr; // the fake ends with this scope
}

// RequestClose is called from inside the third frame; the loop must return without a fourth, with
// the window gone and the quit message used up.
TEST_F(FrameDriver, AFrameThatRequestsTheCloseIsTheLast) {
    StartRunning();
    SetFrameProc(ScriptedFrame);
    script.frames = 3;
    RunFrameLoop();
    EXPECT_EQ(script.starts.size(), 3u);
    EXPECT_FALSE(IsWindow(AppState.hWnd));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "WM_QUIT was taken";
}

} // namespace
