// The black windows over the other monitors in whole runs: where they sit as the mode is set
// and as the monitors move, when they hide and come back, where there are none, what input
// over them does, and that they never take the activation or the focus.
#include "tests/shell/covers_fixture.h"

namespace display_test {
namespace {

// Monitors beside the 1024x768 primary, and where they lie while it shows 640x480.
struct Layout {
    const char* name;
    std::vector<RECT> others;
    std::vector<RECT> running;
};
const Layout kTwoSideBySide = {"two side by side", {{1024, 0, 2048, 768}}, {{640, 0, 1664, 768}}};
const Layout kLayouts[] = {
    kTwoSideBySide,
    {"three, one left of the primary",
     {{-1280, 0, 0, 1024}, {1024, 0, 2048, 768}},
     {{-1280, 0, 0, 1024}, {640, 0, 1664, 768}}},
    {"three, above and below",
     {{0, -768, 1024, 0}, {0, 768, 1024, 1536}},
     {{0, -768, 1024, 0}, {0, 480, 1024, 1248}}},
    {"three in a row",
     {{1024, 0, 2048, 768}, {2048, 100, 2848, 700}},
     {{640, 0, 1664, 768}, {1664, 100, 2464, 700}}},
};
const host::Platform kPlatforms[] = {host::Platform::Windows, host::Platform::Wine};
const char* PlatformName(host::Platform p) {
    return p == host::Platform::Windows ? "Windows" : "Wine";
}

using CoversInShell = CoversTest;

TEST_F(CoversInShell, CoverEveryOtherMonitorWhereTheModeChangeLeftItAndGoWithTheMainWindow) {
    for (host::Platform platform : kPlatforms) {
        for (const Layout& layout : kLayouts) {
            SCOPED_TRACE(std::string(PlatformName(platform)) + ", " + layout.name);
            std::string main;
            std::vector<std::string> covers; // names while alive
            Script script = {{500, [&] {
                                  main = host::Name(AppState.hWnd);
                                  EXPECT_EQ(RectTexts(host::MonitorRects()).at(1),
                                            RectText(layout.running.at(0)));
                                  EXPECT_EQ(Shown(), Sorted(RectTexts(layout.running)));
                                  ExpectManners();
                                  for (HWND c : host::ListWindows(kCoverClassName))
                                      covers.push_back(host::Name(c));
                              }}};
            EXPECT_EQ(RunSaver(platform, layout.others, script), 0);
            EXPECT_TRUE(endedByEscape);
            ASSERT_EQ(covers.size(), layout.others.size());
            // Destroyed with the main window, before it, and forgotten.
            EXPECT_EQ(host::ListWindows(kCoverClassName), std::vector<HWND>{});
            int mainDestroyed = host::JournalFind("WndProc(" + main + ", 0x0002");
            for (const std::string& c : covers) {
                int destroyed = host::JournalFind("WndProc(" + c + ", 0x0002");
                EXPECT_NE(destroyed, -1);
                EXPECT_LT(destroyed, mainDestroyed);
            }
            for (HWND c : Covers.windows)
                EXPECT_EQ(c, nullptr);
            EXPECT_EQ(Covers.shown, 0);
            // The desktop's mode, and the monitors where they were.
            EXPECT_EQ(RectTexts(host::MonitorRects()), RectTexts([&] {
                          std::vector<RECT> all = {{0, 0, 1024, 768}};
                          all.insert(all.end(), layout.others.begin(), layout.others.end());
                          return all;
                      }()));
        }
    }
}

TEST_F(CoversInShell, FollowTheMonitorsWhenTheyChangeWhileShown) {
    // Plugged in, moved, pulled out: the system tells every window with WM_DISPLAYCHANGE. (The
    // layouts are given as they lie at the desktop's mode.)
    Script script = {
        {400,
         [] {
             host::SetOtherMonitors({{1024, 0, 2048, 768}, {-800, 0, 0, 600}});
             EXPECT_EQ(Shown(), (std::vector<std::string>{"-800,0,0,600", "640,0,1664,768"}));
         }},
        {500,
         [] {
             host::SetOtherMonitors({{0, 768, 640, 1248}});
             EXPECT_EQ(Shown(), std::vector<std::string>{"0,480,640,960"});
             ExpectManners();
         }},
    };
    EXPECT_EQ(RunSaver(host::Platform::Windows, kTwoSideBySide.others, script), 0);
    EXPECT_TRUE(endedByEscape);
}

TEST_F(CoversInShell, HideWhileTheDisplayIsAwayAndComeBackWithIt) {
    struct Away {
        const char* name;
        std::function<void()> leave;
        std::function<void()> come;
        std::vector<std::string> meanwhile; // where the other monitors lie while away
    };
    const Away aways[] = {
        {"another program's 800x600",
         [] { host::TakeDisplay(); },
         [] { host::GiveBackDisplay(); },
         {"800,0,1824,768"}},
        {"the desktop while the user is elsewhere",
         [] { host::SwitchAway(); },
         [] { host::SwitchBack(true); },
         {"1024,0,2048,768"}},
        {"the desktop while minimised",
         [] { host::Minimize(AppState.hWnd); },
         [] { host::Restore(AppState.hWnd); },
         {"1024,0,2048,768"}},
    };
    for (host::Platform platform : kPlatforms) {
        for (const Away& away : aways) {
            SCOPED_TRACE(std::string(PlatformName(platform)) + ", " + away.name);
            Script script = {
                {400,
                 [&] {
                     away.leave();
                     EXPECT_EQ(AppState.active, 0);
                     EXPECT_EQ(Shown(), std::vector<std::string>{});
                     EXPECT_EQ(RectTexts(host::MonitorRects()).at(1), away.meanwhile.at(0));
                 }},
                {600,
                 [&] {
                     away.come();
                     EXPECT_EQ(AppState.active, 1);
                     EXPECT_EQ(Shown(), Sorted(RectTexts(kTwoSideBySide.running)));
                     ExpectManners();
                 }},
            };
            EXPECT_EQ(RunSaver(platform, kTwoSideBySide.others, script), 0);
            EXPECT_TRUE(endedByEscape);
        }
    }
}

TEST_F(CoversInShell, NoneWithOneMonitorAndNothingElseChanges) {
    Script script = {{500, [] { EXPECT_EQ(Shown(), std::vector<std::string>{}); }}};
    EXPECT_EQ(RunSaver(host::Platform::Windows, {}, script), 0);
    // Asked how many monitors there are each time they would be placed, and that is all.
    EXPECT_EQ(Count("GetSystemMetrics(80)"), 1);
    EXPECT_EQ(Count("EnumDisplayMonitors"), 0);
    EXPECT_EQ(Count("RegisterClassExA(\"Class Korvane Cover\")"), 0);
    EXPECT_EQ(host::ListWindows(), std::vector<HWND>{});
}

TEST_F(CoversInShell, NoneInAPreview) {
    TerminateDisplay();
    ResetProductState();
    host::Reset();
    host::SetOtherMonitors(kTwoSideBySide.others);
    HWND parent = testing_support::MakeWindow("Parent", testing_support::PlainProc, "p",
                                              WS_POPUP | WS_VISIBLE, 1100, 100, 200, 150);
    host::SetCommandLine({"/p", std::to_string((long)(intptr_t)parent)});
    host::At(100, [parent] { DestroyWindow(parent); });
    EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
    EXPECT_EQ(Count("CreateWindowExA(0x0, \"Class Korvane\", \"Screen Saver Prview\""), 1);
    EXPECT_EQ(Count("RegisterClassExA(\"Class Korvane Cover\")"), 0);
    EXPECT_EQ(Count("EnumDisplayMonitors"), 0);
}

// From a resting position on the main window, or on a cover, to another: a move in x and y
// ends the run as a move over the main window does; along one of them it does not. The
// positions are screen positions (the main window lies at 0, 0).
TEST_F(CoversInShell, AMoveOverACoverCountsAsAMoveOverTheMainWindow) {
    const std::vector<RECT> others = {{-1024, 0, 0, 768}, {1024, 0, 2048, 768}};
    struct Move {
        const char* name;
        POINT from;
        POINT to;
        bool ends;
    };
    const Move moves[] = {
        {"main window to the right monitor", {300, 200}, {1000, 300}, true},
        {"main window to the left monitor", {300, 200}, {-500, 300}, true},
        {"right monitor to the main window", {1000, 300}, {300, 200}, true},
        {"within the left monitor", {-500, 300}, {-400, 350}, true},
        {"left monitor to the right one", {-500, 300}, {1200, 400}, true},
        {"along x alone onto the right monitor", {300, 200}, {1000, 200}, false},
        {"along y alone on the left monitor", {-500, 300}, {-500, 600}, false},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        Script script = {
            {400, [&] { host::PointerTo(m.from.x, m.from.y); }},
            {500, [&] { host::PointerTo(m.to.x, m.to.y); }},
        };
        EXPECT_EQ(RunSaver(host::Platform::Windows, others, script), 0);
        EXPECT_EQ(endedByEscape, !m.ends);
        // What the main window heard: its own client coordinates, 16 bits each.
        char to[64];
        snprintf(to, sizeof to, "WndProc(hwnd#1, 0x0200, 0x0, 0x%x)",
                 (unsigned)(WORD)m.to.x | ((unsigned)(WORD)m.to.y << 16));
        EXPECT_NE(host::JournalFind(to), -1) << to;
    }
}

// Each button clicked over a cover ends the run at the next frame, as a tap-to-click does; one
// held over frames ends it only when let go there. The release reaches the main window in its
// client coordinates, and the cover never takes the activation or the focus.
TEST_F(CoversInShell, AButtonReleasedOverACoverEndsTheRun) {
    struct Button {
        int vk;
        const char* released; // what the main window hears, at (-500, 300) of the screen
    };
    const Button buttons[] = {
        {VK_LBUTTON, "WndProc(hwnd#1, 0x0202, 0x0, 0x12cfe0c)"},
        {VK_RBUTTON, "WndProc(hwnd#1, 0x0205, 0x0, 0x12cfe0c)"},
        {VK_MBUTTON, "WndProc(hwnd#1, 0x0208, 0x0, 0x12cfe0c)"},
        {VK_XBUTTON1, "WndProc(hwnd#1, 0x020c, 0x10000, 0x12cfe0c)"},
        {VK_XBUTTON2, "WndProc(hwnd#1, 0x020c, 0x20000, 0x12cfe0c)"},
    };
    for (const Button& b : buttons) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(b.released) + (held ? ", held" : ", clicked"));
            std::string cover;
            Script script = {
                {510,
                 [&] {
                     cover = host::Name(Covers.windows[0]);
                     host::MoveCursor(-500, 300);
                     if (held)
                         host::PressButton(Covers.windows[0], b.vk, true);
                     else
                         host::Click(b.vk);
                     DispatchCoverInput();
                     ExpectManners();
                 }},
                {810,
                 [&] {
                     if (!held) return;
                     host::PressButton(Covers.windows[0], b.vk, false);
                     DispatchCoverInput();
                     ExpectManners();
                 }},
            };
            EXPECT_EQ(RunSaver(host::Platform::Windows, {{-1024, 0, 0, 768}}, script), 0);
            EXPECT_FALSE(endedByEscape);
            // Frames every 50 ms: the release is seen by the next (550, or 850 when held), which
            // closes; WM_QUIT comes a frame later.
            EXPECT_EQ(host::Time(), held ? 900u : 600u);
            EXPECT_NE(host::JournalFind(b.released), -1);
            ExpectNeverDeactivated();
            ExpectNeverActiveOrFocused(cover);
        }
    }
}

TEST_F(CoversInShell, AClickOnACoverNeverMovesTheActivationOrTheFocus) {
    for (host::Platform platform : kPlatforms) {
        SCOPED_TRACE(PlatformName(platform));
        HWND cover = nullptr;
        std::string name;
        Script script = {
            {500, [&] {
                 cover = Covers.windows[0];
                 name = host::Name(cover);
                 host::MoveCursor(1500, 300);
                 for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2}) {
                     host::Click(vk);
                     DispatchCoverInput();
                     ExpectManners();
                 }
                 EXPECT_EQ(SendMessageA(cover, WM_MOUSEACTIVATE, (WPARAM)AppState.hWnd,
                                        MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
                           MA_NOACTIVATE);
             }}};
        EXPECT_EQ(RunSaver(platform, kTwoSideBySide.others, script), 0);
        ASSERT_NE(cover, nullptr);
        ExpectNeverActiveOrFocused(name);
        ExpectNeverDeactivated();
    }
}

TEST_F(CoversInShell, ASecondStartFindsTheMainWindowAlone) {
    Script script = {{500, [] {
                          ASSERT_NE(Covers.windows[0], nullptr);
                          EXPECT_EQ(FindWindowA(kWindowClassName, nullptr), AppState.hWnd);
                          AppStateData running = AppState;
                          EXPECT_EQ(CreateMainWindow(host::Instance()), 0);
                          EXPECT_EQ(AppState.hWnd, running.hWnd);
                          EXPECT_EQ(host::ListWindows(kWindowClassName),
                                    std::vector<HWND>{running.hWnd});
                      }}};
    EXPECT_EQ(RunSaver(host::Platform::Windows, kTwoSideBySide.others, script), 0);
}

// A cover is a nicety: one that cannot be made leaves its monitor to the desktop, says so to
// the debugger, and is tried again the next time the covers are placed.
TEST_F(CoversInShell, ACoverThatCannotBeMadeLeavesItsMonitorAndTheSaverRunsOn) {
    struct Fault {
        const char* call;
        int nth; // counted from the start of the run: the main window's class and window first
    };
    const Fault faults[] = {
        {"RegisterClassExA", 2},
        {"CreateWindowExA", 2},
    };
    const std::string line = Cp932(u8"モニターを覆うウインドウが作れません\n");
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.call);
        TerminateDisplay();
        ResetProductState();
        host::Reset();
        host::SetDesktop(1024, 768, 16);
        host::SetOtherMonitors({{-1024, 0, 0, 768}, {1024, 0, 2048, 768}});
        host::SetCommandLine({"/s"});
        host::FailCall(f.call, 0, f.nth);
        host::At(400, [&] {
            EXPECT_EQ(Shown(), std::vector<std::string>{"640,0,1664,768"}); // the left failed
            host::SwitchAway(); // and back: placed again
            host::SwitchBack();
            EXPECT_EQ(Shown(), (std::vector<std::string>{"-1024,0,0,768", "640,0,1664,768"}));
        });
        host::At(3000, [] { host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1); });
        EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
        EXPECT_EQ(host::FaultsPending(), 0);
        EXPECT_TRUE(Messages().empty());
        int logged = 0;
        for (const std::string& l : host::DebugOutput())
            logged += l == line;
        EXPECT_EQ(logged, 1);
    }
}

} // namespace
} // namespace display_test
