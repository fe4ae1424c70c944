// IconName empty: the main window class takes the system's application icon.
#include "tests/shell/shell_fixture.h"

namespace {

using NoIcon = ShellTest;

TEST_F(NoIcon, ClassUsesTheSystemApplicationIcon) {
    ASSERT_NE(StartMainWindow(), nullptr);
    EXPECT_TRUE(Has("LoadIconA(0, #32512)"));
    EXPECT_EQ(host::JournalFind("LoadIconA(" + host::Name(host::Instance())), -1);
    WNDCLASSEXA wc;
    ASSERT_TRUE(host::GetWindowClass("Class Korvane", &wc));
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_EQ(wc.hIconSm, wc.hIcon);
    EXPECT_NE(wc.hIcon, LoadIconA(host::Instance(), "TEST2"));
}

} // namespace
