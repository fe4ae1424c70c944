// Start-up: the screen-saver command line, the single-instance test, the main window and
// its class, the preview window.
#include "tests/shell/shell_fixture.h"
#include "tests/support/text.h"
#include "tests/support/windows.h"

#include <cstring>
#include <string>
#include <vector>

using testing_support::Cp932;
using testing_support::PaintingProc;

namespace {

// Each test either runs WinMain whole through RunWinMain or calls CreateMainWindow alone, then
// reads what happened from the host's journal of system calls, its message boxes and its clock.
// The helpers tell the two kinds of window apart by the arguments of their creation.
class Startup : public ShellTest {
  protected:
    // The window another program (the display settings) gives for the preview.
    static HWND MakeParent(int x, int y, int w, int h) {
        // Framed with WS_OVERLAPPEDWINDOW, so its client area is smaller than w by h. A preview
        // sized from the outer rectangle can therefore be told from one sized from the client
        // area.
        return testing_support::MakeWindow("Display Settings", PaintingProc, "",
                                           WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h);
    }
    // The preview switch takes its parent as a decimal number in the argument after it. The cast
    // makes a pointer-sized integer of the handle, so no digits are lost in the text.
    static std::string Decimal(HWND h) { return std::to_string((uintptr_t)h); }
    // WinMain as the system starts it. A run that gets as far as the frame loop is ended by
    // Escape a second later.
    static int RunWinMain(const std::vector<std::string>& args) {
        // Set before WinMain starts, because WinMain gets an empty string as its own command line
        // here and the switches reach the program through the host.
        host::SetCommandLine(args);
        // Scheduled before the run, since WinMain does not come back until it is over. The
        // IsWindow test covers runs that made no main window or had closed it before 1000; posting
        // to such a handle would be meaningless.
        host::At(1000, [] {
            if (IsWindow(AppState.hWnd)) host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        // Drops what the test itself caused while setting up, such as the creation of a preview
        // parent. Without this the checks that no CreateWindowExA was called would find the test's
        // own windows.
        host::ClearJournal();
        return WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    }
    // 0x40000 is WS_EX_APPWINDOW, which the main window is created with. A preview is created with
    // extended style 0x0, so this prefix does not match it.
    static bool MainWindowMade() { return host::JournalFind("CreateWindowExA(0x40000") != -1; }
    // A wait of a whole frame interval, 50 ms, is the mark of the frame loop. A preview waits in
    // GetMessageA instead and leaves no such line.
    static bool FramesRan() { return host::JournalFind("Sleep(50)") != -1; }
};

// The rows fix the rule: the first argument decides, it must begin with '/' or '-', and the next
// character must be s or S. What follows that letter is ignored, so "/save" runs, while "/x"
// followed by "/s" does not.
TEST_F(Startup, CommandLineDecidesWhetherTheSaverRuns) {
    struct Case {
        std::vector<std::string> args;
        bool runs;
    };
    const Case cases[] = {
        {{}, false},     {{"/s"}, true},    {{"-s"}, true},        {{"/S"}, true},
        {{"-S"}, true},  {{"/save"}, true}, {{"-save"}, true},     {{"s"}, false},
        {{"/c"}, false}, {{"/a"}, false},   {{"/c:1234"}, false},  {{"-"}, false},
        {{"/"}, false},  {{""}, false},     {{"/x", "/s"}, false}, {{"xs"}, false},
        {{"+s"}, false}, {{"\\s"}, false},
    };
    for (const Case& c : cases) {
        // The brackets keep an empty argument, shown as "[]", apart from no argument at all, which
        // shows as nothing.
        std::string line;
        for (auto& a : c.args)
            line += "[" + a + "]";
        SCOPED_TRACE("command line " + line);
        // Each WinMain has to find the program's globals as they are at process start; a closing
        // flag or window handle left by the row before would change the result.
        Restart();
        EXPECT_EQ(RunWinMain(c.args), 0) << "the exit code is 0 either way";
        EXPECT_EQ(MainWindowMade(), c.runs);
        EXPECT_EQ(FramesRan(), c.runs);
        EXPECT_TRUE(host::MessageBoxes().empty()) << "no switch, or a wrong one, shows nothing";
        // The class is registered only on the way to a window, so its absence shows that a refused
        // command line ends before any window work.
        EXPECT_EQ(host::JournalFind("RegisterClassExA(") != -1, c.runs);
    }
}

// Looks at the state a finished run leaves behind, which stays readable because WinMain does not
// clear it.
TEST_F(Startup, RunningSaverSetsUpTheFrameDriverAndEndsOnEscape) {
    EXPECT_EQ(RunWinMain({"/s"}), 0);
    EXPECT_EQ(AppState.frameInterval, 50);
    EXPECT_EQ(AppState.quitKey, VK_ESCAPE);
    // Still 1 although the window is gone: once closing is set, the window procedure ignores the
    // deactivation that goes with the destruction.
    EXPECT_EQ(AppState.active, 1);
    EXPECT_EQ(AppState.closing, 1);
    EXPECT_FALSE(IsWindow(AppState.hWnd));
    // Frames fall on multiples of 50, and 1000 is the twentieth. The key posted at that moment is
    // taken by that very frame, so the clock does not go on to 1050.
    EXPECT_EQ(host::Time(), 1000u) << "Escape at 1000 ends the run in the frame due then";
    // The display object is global and keeps its DirectDraw objects after WinMain returns. They
    // have to be released first, or the count below would include them.
    ResetDisplay(); // static termination
    EXPECT_EQ(host::LiveObjects(), 0);
}

// The period is asked for after the main window exists and given back on each way out after that.
// The rows therefore pair failures that come before that point, which leave no timer call, with
// failures after it, which must still give the period back.
TEST_F(Startup, TheTimerPeriodIsHeldFromTheMainWindowToEveryReturn) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* failing; // a call made to fail; "": another instance runs; null: neither
        long long result;
        bool held;
        bool frames;
    };
    // A display mode, cooperative level or sound device that fails does so after the window was
    // made, so held is true while frames is false. A failing CreateWindowExA comes earlier, so
    // both are false.
    const Case cases[] = {
        {"a run closed by Escape", {"/s"}, nullptr, 0, true, true},
        {"no display mode", {"/s"}, "IDirectDraw::SetDisplayMode", DDERR_INVALIDMODE, true, false},
        {"no exclusive level",
         {"/s"},
         "IDirectDraw::SetCooperativeLevel",
         DDERR_EXCLUSIVEMODEALREADYSET,
         true,
         false},
        {"no sound device", {"/s"}, "DirectSoundCreate", DSERR_NODRIVER, true, false},
        {"no main window", {"/s"}, "CreateWindowExA", 0, false, false},
        {"another instance runs", {"/s"}, "", 0, false, false},
        {"a command line that does not run", {"/c"}, nullptr, 0, false, false},
        {"a preview without a parent", {"/p"}, nullptr, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // Set after Restart, which resets the host; a failure arranged before it would not survive
        // to the run.
        if (c.failing && *c.failing) host::FailCall(c.failing, c.result);
        if (c.failing && !*c.failing) { // "": the window of an instance already running
            // The instance test looks a window up by class name alone, with no title, so any
            // window of this class in the same desktop makes it succeed.
            ASSERT_NE(testing_support::RegisterWindowClass("Class Korvane", PaintingProc), 0);
            ASSERT_NE(CreateWindowExA(0, "Class Korvane", "Untitled", WS_POPUP, 0, 0, 1, 1, nullptr,
                                      nullptr, host::Instance(), nullptr),
                      nullptr);
        }
        EXPECT_EQ(RunWinMain(c.args), 0);
        EXPECT_EQ(FramesRan(), c.frames);
        // Lists the periods begun and not yet ended. Empty means the begin and end calls balance,
        // whichever way the run ended.
        EXPECT_TRUE(host::TimerPeriods().empty()) << "given back before WinMain returned";
        // The order checks further down compare journal positions and would only compare -1 with
        // -1 here, so these rows stop after showing that no timer function was called.
        if (!c.held) {
            EXPECT_EQ(host::JournalFind("timeGetDevCaps("), -1);
            EXPECT_EQ(host::JournalFind("timeBeginPeriod("), -1);
            EXPECT_EQ(host::JournalFind("timeEndPeriod("), -1);
            continue;
        }
        EXPECT_EQ(host::JournalWith("timeBeginPeriod(").size(), 1u);
        EXPECT_EQ(host::JournalWith("timeEndPeriod(").size(), 1u);
        // JournalFind gives a position in the journal, or -1 when there is no such line. Comparing
        // positions is how the order of the calls is checked.
        int window = host::JournalFind("CreateWindowExA(0x40000");
        int caps = host::JournalFind("timeGetDevCaps(caps, 8)");
        int begin = host::JournalFind("timeBeginPeriod(1)");
        int end = host::JournalFind("timeEndPeriod(1)");
        EXPECT_GT(caps, window) << "asked for once the saver is going to run";
        // The request follows the query directly, with no other recorded call between them.
        EXPECT_EQ(begin, caps + 1);
        EXPECT_LT(begin, host::JournalFind("DirectDrawEnumerateA(")) << "before the devices";
        // Nothing of the run comes after it: no frame's sleep, no failure's box.
        std::vector<std::string> journal = host::Journal();
        // The cast comes before the addition, so the scan starts just after the timeEndPeriod
        // line. Were that line absent, -1 + 1 would wrap to 0 and the whole journal would be
        // scanned.
        for (size_t i = (size_t)end + 1; i < journal.size(); ++i) {
            EXPECT_TRUE(journal[i].rfind("Sleep(", 0) != 0 &&
                        journal[i].rfind("MessageBox", 0) != 0)
                << "after the period was given back: " << journal[i];
        }
        // With the 1 ms period granted a sleep ends when it should, so each frame has its full 50
        // ms left to wait. A late wake-up would show as a shorter sleep in the next frame.
        if (c.frames) {
            for (const std::string& line : host::JournalWith("Sleep("))
                EXPECT_EQ(line, "Sleep(50)") << "the loop to the millisecond";
        }
    }

    SCOPED_TRACE("a preview until its parent goes");
    Restart();
    // Made after Restart, since the handle belongs to the host as it is after the reset.
    HWND parent = MakeParent(0, 0, 200, 100);
    // Comes before the Escape that RunWinMain schedules for 1000. Destroying the parent takes the
    // child with it, and the child's WM_DESTROY posts the quit message that ends the preview loop.
    host::At(500, [parent] { DestroyWindow(parent); });
    EXPECT_EQ(RunWinMain({"/p", Decimal(parent)}), 0);
    EXPECT_NE(host::JournalFind("GetMessageA("), -1) << "the preview ran";
    EXPECT_EQ(host::JournalFind("timeBeginPeriod("), -1) << "it paces nothing";
}

// The period is a help and not a requirement: whatever the timer calls answer, the saver runs to
// its normal end. What changes is whether a request is made, with which value, and whether it is
// given back.
TEST_F(Startup, ARefusedTimerPeriodLeavesTheSaverAtTheDefaultTicks) {
    struct Case {
        const char* name;
        const char* failing;
        long long result;
        UINT capsMin, capsMax; // 0: the platform's own
        const char* begin;     // the request, or null
        const char* end;       // what gives it back, or null
    };
    // The request is for the finest period the device offers, so caps of 2 to 100 give
    // timeBeginPeriod(2). A refused request must not be given back, because timeEndPeriod has to
    // match a successful timeBeginPeriod with the same value.
    const Case cases[] = {
        {"no caps", "timeGetDevCaps", MMSYSERR_ERROR, 0, 0, nullptr, nullptr},
        {"caps refused", "timeGetDevCaps", TIMERR_NOCANDO, 0, 0, nullptr, nullptr},
        {"the period refused", "timeBeginPeriod", TIMERR_NOCANDO, 0, 0, "timeBeginPeriod(1)",
         nullptr},
        {"2 ms at the finest", nullptr, 0, 2, 100, "timeBeginPeriod(2)", "timeEndPeriod(2)"},
        {"1 ms only", nullptr, 0, 1, 1, "timeBeginPeriod(1)", "timeEndPeriod(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        if (c.failing) host::FailCall(c.failing, c.result);
        // A zero minimum leaves the host's own caps in force; the rows that fail a call rely on
        // those.
        if (c.capsMin) host::SetTimerCaps(c.capsMin, c.capsMax);
        EXPECT_EQ(RunWinMain({"/s"}), 0);
        // A flip shows that frames were drawn. FramesRan would say less here, since the length of
        // the sleeps is what differs between the rows.
        EXPECT_NE(host::JournalFind("IDirectDrawSurface::Flip("), -1) << "the saver ran";
        EXPECT_TRUE(host::MessageBoxes().empty()) << "a refusal is no failure";
        EXPECT_EQ(host::JournalWith("timeBeginPeriod(").size(), c.begin ? 1u : 0u);
        if (c.begin) {
            EXPECT_NE(host::JournalFind(c.begin), -1);
        }
        EXPECT_EQ(host::JournalWith("timeEndPeriod(").size(), c.end ? 1u : 0u);
        if (c.end) {
            EXPECT_NE(host::JournalFind(c.end), -1);
        }
        EXPECT_TRUE(host::TimerPeriods().empty());
        EXPECT_FALSE(AppState.hWnd && IsWindow(AppState.hWnd)) << "closed by Escape";
        if (!c.end) { // the 15.625 ms ticks: the loop's sleeps end late and it makes up for it
            // A 50 ms sleep begun at 0 ends on the fourth tick, at 4 x 15.625 = 62.5, when the
            // clock reads 62. The next frame is due at 100, which leaves 100 - 62 = 38 ms to
            // sleep.
            EXPECT_NE(host::JournalFind("Sleep(38)"), -1);
        }
    }
}

// The saver started again while one runs, in another process: the new one ends at once with 0
// and shows nothing; when it would have run the saver, it first brings the running one back.
TEST_F(Startup, SecondInstanceEndsSilentlyAndBringsTheRunningSaverBack) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool minimised;                 // the running saver, left behind as DirectDraw minimised it
        bool promptFirst;               // another program's window is in front
        bool locked;                    // the system refuses this start the foreground
        std::vector<std::string> calls; // on the running saver's window, hwnd#1
        bool inFront;                   // afterwards
        bool restored;
    };
    // The order matters. IsIconic is asked first and decides whether the restore at the end is
    // made. The process id from GetWindowThreadProcessId, 0x2000, goes to AllowSetForegroundWindow
    // before the window is brought to the front. The final 9 is SW_RESTORE, sent with
    // ShowWindowAsync so that this process does not wait for the other one.
    const std::vector<std::string> all = {
        "FindWindowA(\"Class Korvane\", 0)", "IsIconic(hwnd#1)",
        "GetWindowThreadProcessId(hwnd#1)",  "AllowSetForegroundWindow(0x2000)",
        "SetForegroundWindow(hwnd#1)",       "ShowWindowAsync(hwnd#1, 9)"};
    // The search comes before the command line is acted on, so even a start that would not run the
    // saver makes this one call and then ends.
    const std::vector<std::string> found = {"FindWindowA(\"Class Korvane\", 0)"};
    // A window that is not minimised needs no restoring, so the list without its last call is
    // expected.
    const std::vector<std::string> notIconic(all.begin(), all.end() - 1);
    // In the locked row SetForegroundWindow is refused, yet the restore is still sent: the window
    // is no longer minimised but the prompt stays in front.
    const Case cases[] = {
        {"/s, left behind", {"/s"}, true, true, false, all, true, true},
        {"-S, left behind", {"-S"}, true, true, false, all, true, true},
        {"/save, left behind", {"/save"}, true, true, false, all, true, true},
        {"/s, running in front", {"/s"}, false, false, false, notIconic, true, true},
        // Nothing more can be done: restored by its own process, it stays behind the prompt.
        {"/s, the foreground locked", {"/s"}, true, true, true, all, false, true},
        // A preview, the settings, a password change or no switch leave it alone.
        {"/p, left behind", {"/p", "1234"}, true, true, false, found, false, false},
        {"/c, left behind", {"/c"}, true, true, false, found, false, false},
        {"/a, left behind", {"/a"}, true, true, false, found, false, false},
        {"no switch, left behind", {}, true, true, false, found, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        host::OtherWindow saver;
        saver.className = "Class Korvane";
        saver.title = "Untitled";
        saver.minimized = c.minimised;
        saver.foreground = !c.promptFirst;
        // Added before the prompt so that it becomes hwnd#1, the name written into the expected
        // calls.
        HWND running = host::AddOtherProcessWindow(saver);
        ASSERT_EQ(host::Name(running), "hwnd#1");
        host::OtherWindow prompt;
        prompt.className = "#32770";
        prompt.title = "Question";
        prompt.rect = RECT{312, 334, 712, 434};
        // The opposite of the saver's flag, so exactly one of the two windows is in front when the
        // new instance starts.
        prompt.foreground = c.promptFirst;
        prompt.process = 0x3000;
        prompt.thread = 0x3004;
        HWND other = host::AddOtherProcessWindow(prompt);
        host::SetForegroundLocked(c.locked);

        EXPECT_EQ(RunWinMain(c.args), 0);
        // Gathers the calls that could touch the running saver's window, in journal order.
        // ShowWindow is on the list although no row expects it, so a call that waits for the other
        // process would show up as an extra entry. The opening bracket keeps it from matching
        // ShowWindowAsync.
        std::vector<std::string> calls;
        for (const std::string& line : host::Journal())
            for (const char* name : {"FindWindowA(", "IsIconic(", "GetWindowThreadProcessId(",
                                     "AllowSetForegroundWindow(", "SetForegroundWindow(",
                                     "ShowWindowAsync(", "ShowWindow("})
                if (line.compare(0, strlen(name), name) == 0) calls.push_back(line);
        EXPECT_EQ(calls, c.calls);
        // Where the saver was not brought forward the prompt must still be in front, so the start
        // has not moved the foreground to some third window either.
        EXPECT_EQ(host::ForegroundWindow(), c.inFront ? running : other);
        EXPECT_EQ(IsIconic(running), c.restored ? FALSE : TRUE);
        host::WindowInfo info;
        ASSERT_TRUE(host::GetWindowInfo(running, &info));
        // Back at its full 640 by 480 rectangle, whether it was restored or had not been minimised
        // to begin with. Rows that leave it minimised skip this.
        if (c.restored) {
            EXPECT_EQ(info.rect.left, 0);
            EXPECT_EQ(info.rect.top, 0);
            EXPECT_EQ(info.rect.right, 640);
            EXPECT_EQ(info.rect.bottom, 480);
        }
        // Nothing of its own: no class, no window, no box.
        EXPECT_EQ(host::JournalFind("RegisterClassExA("), -1);
        EXPECT_EQ(host::JournalFind("CreateWindowExA("), -1);
        // The two windows the test added, and no third one.
        EXPECT_EQ(host::ListWindows().size(), 2u);
        EXPECT_TRUE(host::MessageBoxes().empty());
        // CreateMainWindow stores the instance handle on its way to the main window. Null shows
        // that the start ended before that.
        EXPECT_EQ(AppState.hInstance, nullptr) << "nothing past the test";
        EXPECT_EQ(host::LiveObjects(), 0);
    }
}

// The window is placed at ((width - 640) / 2, (height - 480) / 2). For 1024x768 that is (192,
// 144). For 601x479 it is -39 / 2 = -19 and -1 / 2 = 0; rounding down would give -20 and -1.
TEST_F(Startup, MainWindowIsAVisiblePopupCentredOnTheDesktop) {
    struct Case {
        int width, height, x, y;
    };
    const Case cases[] = {
        {1024, 768, 192, 144}, {800, 600, 80, 60},
        {640, 480, 0, 0},      {600, 400, -20, -40}, // narrower than the window: negative
        {601, 479, -19, 0},                          // divisions truncate toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Restart();
        // The position is worked out from the desktop size during creation, so the size has to be
        // set after the reset and before the call.
        host::SetDesktop(c.width, c.height, 16);
        host::SetCommandLine({"/s"});
        host::ClearJournal();
        // 1 means that the main window exists and the program may go on. After a preview the same
        // function returns 0.
        ASSERT_EQ(CreateMainWindow(host::Instance()), 1);
        char expected[200];
        // 0x90000000 is WS_POPUP | WS_VISIBLE. The text has to match the journal's line exactly,
        // including the order and form of the arguments.
        snprintf(expected, sizeof expected,
                 "CreateWindowExA(0x40000, \"Class Korvane\", \"Untitled\", 0x90000000, %d, %d, "
                 "640, 480, 0, 0x0, %s, 0x0)",
                 c.x, c.y, host::Name(host::Instance()).c_str());
        EXPECT_TRUE(Has(expected)) << expected;
        host::WindowInfo info;
        ASSERT_TRUE(host::GetWindowInfo(AppState.hWnd, &info));
        EXPECT_EQ(info.title, "Untitled");
        EXPECT_EQ(info.style, (DWORD)(WS_POPUP | WS_VISIBLE));
        EXPECT_EQ(info.exStyle, (DWORD)WS_EX_APPWINDOW);
        EXPECT_EQ(info.rect.left, c.x);
        EXPECT_EQ(info.rect.top, c.y);
        EXPECT_EQ(info.parent, nullptr);
        EXPECT_EQ(AppState.hInstance, host::Instance());
        // The first WM_MOVE came during the creation and already placed the client area.
        EXPECT_EQ(AppState.clientRect.left, c.x);
        EXPECT_EQ(AppState.clientRect.top, c.y);
        // A popup without border or caption has no frame, so the client area is the whole 640 by
        // 480 window.
        EXPECT_EQ(AppState.clientRect.right, c.x + 640);
        EXPECT_EQ(AppState.clientRect.bottom, c.y + 480);
        // WS_VISIBLE already shows the window during creation, so no separate call is made to show
        // or update it.
        EXPECT_EQ(host::JournalFind("ShowWindow("), -1);
        EXPECT_EQ(host::JournalFind("UpdateWindow("), -1);
    }
}

TEST_F(Startup, MainWindowClassHasTheIconCursorAndBlackBackground) {
    ASSERT_NE(StartMainWindow(), nullptr);
    WNDCLASSEXA wc;
    // Reads the class back as it was registered, so the checks are of what the system was given.
    ASSERT_TRUE(host::GetWindowClass("Class Korvane", &wc));
    EXPECT_EQ(wc.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(wc.style, 0u);
    // The preview registers the same class name with PreviewWndProc. Which procedure belongs to
    // the name depends on the path the start took.
    EXPECT_EQ(wc.lpfnWndProc, &MainWndProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hInstance, host::Instance());
    // Checked before the comparison below, which two failed loads would also satisfy as null
    // against null. LoadIconA gives the same shared handle when the icon is loaded again.
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hIcon, LoadIconA(host::Instance(), "TEST2"));
    EXPECT_EQ(wc.hIconSm, wc.hIcon);
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hbrBackground, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(wc.lpszMenuName, nullptr);
    EXPECT_STREQ(wc.lpszClassName, "Class Korvane");
}

// A null from LoadIconA is passed on into the class and the start continues; it is not treated as
// a failure and shows no box.
TEST_F(Startup, MissingIconLeavesTheClassWithoutOne) {
    host::FailCall("LoadIconA", 0);
    ASSERT_NE(StartMainWindow(), nullptr);
    WNDCLASSEXA wc;
    ASSERT_TRUE(host::GetWindowClass("Class Korvane", &wc));
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hIconSm, nullptr);
    EXPECT_TRUE(host::MessageBoxes().empty());
}

// Both failures end the start with exit code 0, as a normal run does, so the message box is the
// only sign of them.
TEST_F(Startup, FailedRegistrationOrCreationIsReportedAndEndsTheStart) {
    struct Case {
        const char* call;
        const char* text;
    };
    const Case cases[] = {
        {"RegisterClassExA", u8"ウインドウクラスの登録に失敗しました"},
        {"CreateWindowExA", u8"ウインドウの作成に失敗しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Restart();
        host::FailCall(c.call, 0);
        EXPECT_EQ(RunWinMain({"/s"}), 0);
        // Exactly one box: a failed registration must not be followed by a second report about the
        // window. The assertion also guards the indexing below.
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        // The program's texts are in code page 932, while the table holds UTF-8, so the expected
        // text is converted before the comparison.
        EXPECT_EQ(host::MessageBoxes()[0].text, Cp932(c.text));
        // No window exists at this point that could own the box.
        EXPECT_EQ(host::MessageBoxes()[0].owner, nullptr);
        EXPECT_FALSE(FramesRan());
    }
}

// Runs WinMain directly and not through RunWinMain, so the destruction of the parent is the one
// event scheduled and the clock at the end shows what ended the run.
TEST_F(Startup, PreviewShowsAChildOverTheParentUntilTheParentDestroysIt) {
    HWND parent = MakeParent(50, 60, 300, 200);
    ASSERT_NE(parent, nullptr);
    host::At(500, [parent] { DestroyWindow(parent); });
    host::SetCommandLine({"/p", Decimal(parent)});
    // Taken while the parent still exists; by the time the expected line is put together the
    // window has been destroyed.
    const std::string parentName = host::Name(parent);
    host::ClearJournal();

    EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);

    EXPECT_EQ(host::Time(), 500u) << "the preview ran until its parent went";
    // 0x50000000 is WS_CHILD | WS_VISIBLE. The child sits at 0, 0 because its position is relative
    // to the parent, whose own 50, 60 must not appear here, and it takes the parent's outer 300 by
    // 200.
    std::string expected = "CreateWindowExA(0x0, \"Class Korvane\", \"Screen Saver Prview\", "
                           "0x50000000, 0, 0, 300, 200, " +
                           parentName + ", 0x0, " + host::Name(host::Instance()) + ", 0x0)";
    EXPECT_TRUE(Has(expected)) << "the child fills the parent's outer rectangle";
    int show = host::JournalFind("ShowWindow(");
    int update = host::JournalFind("UpdateWindow(");
    int paint = host::JournalFind("BeginPaint(");
    EXPECT_NE(show, -1);
    EXPECT_GT(update, show);
    EXPECT_GT(paint, update) << "UpdateWindow painted it";
    EXPECT_EQ(host::JournalFind("StretchBlt("), -1) << "no preview bitmap: only the background";
    EXPECT_EQ(host::JournalFind("PostQuitMessage(0)") != -1, true);
    EXPECT_FALSE(MainWindowMade());
    EXPECT_FALSE(FramesRan());
    EXPECT_TRUE(host::MessageBoxes().empty());
    EXPECT_EQ(host::LiveObjects(), 0);

    WNDCLASSEXA wc;
    // The class outlives the window, so it can still be read after the run. It has no icon or
    // cursor of its own, unlike the class of the main window.
    ASSERT_TRUE(host::GetWindowClass("Class Korvane", &wc));
    EXPECT_EQ(wc.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(wc.lpfnWndProc, &PreviewWndProc);
    EXPECT_EQ(wc.hInstance, host::Instance());
    EXPECT_EQ(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hIconSm, nullptr);
    EXPECT_EQ(wc.hCursor, nullptr);
    EXPECT_EQ(wc.hbrBackground, GetStockObject(BLACK_BRUSH));
}

TEST_F(Startup, PreviewEndsWhenGettingAMessageFails) {
    HWND parent = MakeParent(50, 60, 300, 200);
    ASSERT_NE(parent, nullptr);
    host::SetCommandLine({"/p", Decimal(parent)});
    // Gives the loop a good message before the failing one. It is addressed to the parent, which
    // belongs to the same thread, so the preview's loop fetches and dispatches it.
    host::PostInput(parent, WM_MOUSEMOVE, 0, 0); // one message first
    // The last argument picks the second call. GetMessageA returns -1 on an error, which is not
    // zero, so a loop that only tests for zero would take it for a message.
    host::FailCall("GetMessageA", -1, 2);
    host::ClearJournal();
    // A loop that went on after -1 would wait for ever in the next GetMessageA (the stand-in
    // aborts there, with nothing scheduled).
    EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
    // One successful call and one failed one: the loop stopped at the first -1.
    EXPECT_EQ(host::JournalWith("GetMessageA(").size(), 2u);
    EXPECT_NE(host::JournalFind("DispatchMessageA(" + host::Name(parent) + ", 0x0200"), -1);
    EXPECT_FALSE(MainWindowMade());
    EXPECT_FALSE(FramesRan());
}

TEST_F(Startup, PreviewWithoutAUsableParentShowsNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool creationTried;
    };
    // Whether a second argument is present decides if a window is tried; its value does not.
    // "12345" and "parent" both lead to a CreateWindowExA that fails for want of a valid parent.
    const Case cases[] = {
        {"/p alone", {"/p"}, false},
        {"-P alone", {"-P"}, false},
        {"/p with a number that is no window", {"/p", "12345"}, true},
        {"/p with text", {"/p", "parent"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        EXPECT_EQ(RunWinMain(c.args), 0);
        EXPECT_NE(host::JournalFind("RegisterClassExA(\"Class Korvane\")"), -1);
        int create = host::JournalFind("CreateWindowExA(");
        EXPECT_EQ(create != -1, c.creationTried);
        if (create != -1) { // nothing was sized from an unknown window
            // The four zeros are x, y, width and height. The size stays 0 when the parent's
            // rectangle cannot be had.
            EXPECT_NE(host::Journal()[create].find("0x50000000, 0, 0, 0, 0, "), std::string::npos)
                << host::Journal()[create];
        }
        // With no preview window there is nobody to post WM_QUIT, so entering the message loop
        // would mean waiting without end.
        EXPECT_EQ(host::JournalFind("GetMessageA("), -1);
        EXPECT_TRUE(host::ListWindows().empty());
        EXPECT_TRUE(host::MessageBoxes().empty());
        EXPECT_FALSE(FramesRan());
    }
}

// In contrast to the main window, whose failed registration shows a box, the preview gives up
// silently.
TEST_F(Startup, APreviewWhoseClassIsRefusedEndsAtOnceWithoutAMessage) {
    HWND parent = MakeParent(50, 60, 300, 200);
    ASSERT_NE(parent, nullptr);
    host::FailCall("RegisterClassExA", 0);
    EXPECT_EQ(RunWinMain({"/p", Decimal(parent)}), 0);
    // A call made to fail is still written to the journal, so this shows that the registration was
    // tried.
    EXPECT_NE(host::JournalFind("RegisterClassExA(\"Class Korvane\")"), -1);
    EXPECT_EQ(host::JournalFind("GetWindowRect("), -1) << "the parent is not even looked at";
    EXPECT_EQ(host::JournalFind("CreateWindowExA("), -1) << "no preview window is tried";
    EXPECT_EQ(host::JournalFind("GetMessageA("), -1);
    EXPECT_EQ(host::JournalFind("MessageBox"), -1) << "the refusal is not reported";
    // The parent the test made is the one window left, and the preview has not touched it.
    EXPECT_EQ(host::ListWindows(), std::vector<HWND>{parent});
    EXPECT_FALSE(MainWindowMade());
    EXPECT_FALSE(FramesRan());
}

TEST_F(Startup, PreviewWindowProcedurePaintsAndQuitsOnDestroy) {
    HWND parent = MakeParent(0, 0, 200, 100);
    host::SetCommandLine({"/p", Decimal(parent)});
    std::string preview;
    // CreateMainWindow runs the preview's message loop itself and returns after it has ended, so
    // anything done to the living window has to be scheduled beforehand. The name is captured here
    // because AppState.hWnd is known only now.
    host::At(10, [&preview] {
        preview = host::Name(AppState.hWnd);
        SendMessageA(AppState.hWnd, WM_ACTIVATEAPP, 1, 0); // of no interest: default handling
        InvalidateRect(AppState.hWnd, nullptr, TRUE);
    });
    host::At(20, [parent] { DestroyWindow(parent); });
    host::ClearJournal();
    // 0 tells the caller that there is no main window to run frames for, although the preview
    // itself went well.
    ASSERT_EQ(CreateMainWindow(host::Instance()), 0);
    ASSERT_FALSE(preview.empty());
    // One paint comes from the UpdateWindow after the creation, the other from the InvalidateRect
    // at 10.
    EXPECT_EQ(host::JournalWith("BeginPaint(" + preview + ")").size(), 2u);
    EXPECT_EQ(host::JournalWith("EndPaint(" + preview + ")").size(), 2u);
    EXPECT_TRUE(Has("DefWindowProcA(" + preview + ", 0x001c, 0x1, 0x0)"));
    // 0x0014 is WM_ERASEBKGND. Leaving it to the default handling lets the black brush of the
    // class fill the preview.
    EXPECT_TRUE(Has("DefWindowProcA(" + preview + ", 0x0014,")) << "the background, by default";
    EXPECT_FALSE(Has("DefWindowProcA(" + preview + ", 0x000f,")) << "WM_PAINT is its own";
    EXPECT_FALSE(Has("DefWindowProcA(" + preview + ", 0x0002,")) << "WM_DESTROY is its own";
    EXPECT_EQ(host::JournalWith("PostQuitMessage(0)").size(), 1u);
}

} // namespace
