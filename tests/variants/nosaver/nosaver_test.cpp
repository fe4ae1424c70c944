// ScreenSaverMode 0: the command line is not read and the main window is always made.
#include "tests/shell/shell_fixture.h"

#include <string>
#include <vector>

namespace {

using NoScreenSaverMode = ShellTest;

TEST_F(NoScreenSaverMode, MainWindowIsMadeWhateverTheCommandLine) {
    const std::vector<std::vector<std::string>> lines = {{}, {"/c"}, {"/p", "1234"}, {"/s"}};
    for (const auto& args : lines) {
        SCOPED_TRACE(args.empty() ? std::string("no switch") : args[0]);
        Restart();
        host::SetCommandLine(args);
        host::ClearJournal();
        EXPECT_EQ(CreateMainWindow(host::Instance()), 1);
        EXPECT_TRUE(IsWindow(AppState.hWnd));
        EXPECT_EQ(host::JournalFind("CreateWindowExA(0x40000"),
                  1 + host::JournalFind("GetSystemMetrics(1)"));
        EXPECT_EQ(host::JournalFind("CreateWindowExA(0x0,"), -1) << "no preview";
    }
}

// The command line is not read, so any start would run the saver: a running one left behind
// is brought back, whatever the switch.
TEST_F(NoScreenSaverMode, ASecondStartBringsTheRunningSaverBackWhateverTheCommandLine) {
    const std::vector<std::vector<std::string>> lines = {{}, {"/c"}, {"/p", "1234"}};
    for (const auto& args : lines) {
        SCOPED_TRACE(args.empty() ? std::string("no switch") : args[0]);
        Restart();
        host::OtherWindow saver;
        saver.className = "Class Korvane";
        saver.minimized = true;
        HWND running = host::AddOtherProcessWindow(saver);
        host::SetCommandLine(args);
        EXPECT_EQ(CreateMainWindow(host::Instance()), 0);
        EXPECT_EQ(host::ForegroundWindow(), running);
        EXPECT_FALSE(IsIconic(running));
        EXPECT_EQ(host::JournalFind("CreateWindowExA("), -1);
    }
}

} // namespace
