// NoModeToggle 0: Alt+Enter switches between full-screen and windowed cooperation.
#include "input/input.h"
#include "tests/shell/shell_fixture.h"

namespace {

class ModeToggle : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        hwnd = StartRunning();
        ASSERT_NE(hwnd, nullptr);
        g_DDraw.coopFlags = g_DDraw.coopFullScreen;
    }
    HWND hwnd = nullptr;
};

TEST_F(ModeToggle, AltEnterTogglesUnlessTheModeIsLocked) {
    const DWORD full = g_DDraw.coopFullScreen, windowed = g_DDraw.coopWindowed;
    ASSERT_TRUE(full & DDSCL_FULLSCREEN);
    ASSERT_FALSE(windowed & DDSCL_FULLSCREEN);
    struct Case {
        const char* name;
        int modeLocked;
        WPARAM key;
        DWORD after;
    };
    const Case cases[] = {
        {"to windowed", 0, VK_RETURN, windowed},
        {"back to full screen", 0, VK_RETURN, full},
        {"locked", 1, VK_RETURN, full},
        {"another key", 0, VK_SPACE, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_DDraw.modeLocked = c.modeLocked;
        EXPECT_EQ(SendMessageA(hwnd, WM_SYSKEYUP, c.key, 0x20000001), 0);
        EXPECT_EQ(g_DDraw.coopFlags, c.after);
    }
    EXPECT_FALSE(ReachedDefault(hwnd, WM_SYSKEYUP));
}

TEST_F(ModeToggle, TheReleaseThatSwitchedTheModeIsNoKeyRelease) {
    ASSERT_EQ(AnyKeyReleased(0), 0);
    SendMessageA(hwnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
    ASSERT_EQ(g_DDraw.coopFlags, g_DDraw.coopWindowed);
    EXPECT_EQ(AnyKeyReleased(0), 0);
    g_DDraw.modeLocked = 1; // no switch: a release as any other
    SendMessageA(hwnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
    EXPECT_EQ(AnyKeyReleased(0), 1);
}

TEST_F(ModeToggle, AltEnterReleaseIsNotFilteredByTheFullScreenPump) {
    host::PostInput(hwnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
    EXPECT_EQ(RunFrame(), 1);
    EXPECT_EQ(g_DDraw.coopFlags, g_DDraw.coopWindowed);
}

TEST_F(ModeToggle, ToggleChoosesByTheFullScreenBitAlone) {
    const struct {
        DWORD before, after;
    } cases[] = {
        {0, g_DDraw.coopFullScreen},
        {DDSCL_NORMAL, g_DDraw.coopFullScreen},
        {DDSCL_FULLSCREEN, g_DDraw.coopWindowed},
        {DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX, g_DDraw.coopWindowed},
    };
    for (auto& c : cases) {
        g_DDraw.coopFlags = c.before;
        ToggleFullScreen();
        EXPECT_EQ(g_DDraw.coopFlags, c.after) << std::hex << c.before;
    }
}

} // namespace
