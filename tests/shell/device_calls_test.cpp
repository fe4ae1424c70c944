// What the shell asks of the devices: the joystick probe at start-up, the polls behind their
// switches, and the cursor freed when the window goes.
#include "input/input.h"
#include "tests/shell/shell_fixture.h"

class ShellDeviceCalls : public ShellTest {};

TEST_F(ShellDeviceCalls, StartUpProbesBothJoysticks) {
    StartMainWindow();
    GiveDirectDraw();
    host::ClearJournal();
    InitApplication();
    EXPECT_EQ(Lines("joyGetNumDevs(").size(), 2u);
    EXPECT_EQ(Lines("joyGetDevCapsA(").size(), 2u);
}

TEST_F(ShellDeviceCalls, FramesPollJoysticksAndCursorOnlyWhenSwitchedOn) {
    host::PlugJoystick(0, true);
    host::PlugJoystick(1, true);
    StartRunning();
    struct Case {
        int joystick, cursor;
        size_t joystickReads, cursorReads;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 2, 0}, {0, 1, 0, 1}, {1, 1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "joystick " << c.joystick << " cursor " << c.cursor);
        AppState.joystickPollOn = c.joystick;
        AppState.cursorPollOn = c.cursor;
        host::ClearJournal();
        ASSERT_EQ(RunFrame(), 1);
        EXPECT_EQ(Lines("joyGetPosEx(").size(), c.joystickReads);
        EXPECT_EQ(Lines("GetCursorPos(").size(), c.cursorReads);
    }
}

TEST_F(ShellDeviceCalls, DestroyFreesTheCursorBeforePostingQuit) {
    HWND w = StartRunning();
    host::ClearJournal();
    DestroyWindow(w);
    int clip = host::JournalFind("ClipCursor(0)");
    int quit = host::JournalFind("PostQuitMessage(");
    ASSERT_NE(clip, -1);
    ASSERT_NE(quit, -1);
    EXPECT_LT(clip, quit);
}

TEST_F(ShellDeviceCalls, MouseMovesQueuedBeforeTheModeChangeAreDropped) {
    HWND w = StartMainWindow();
    // Queued as the centred window showed under a resting pointer, not yet dispatched.
    host::PostInput(w, WM_MOUSEMOVE, 0, MAKELPARAM(208, 156));
    host::PostInput(w, WM_KEYDOWN, 'A', 1); // other input stays
    GiveDirectDraw();
    InitApplication();
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_KEYDOWN);
    EXPECT_FALSE(PeekMessageA(&m, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    // The pointer, still where it was, reported in the corner window's coordinates: recorded
    // as the first position; a move along x alone is no movement.
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(400, 300));
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(440, 300));
    EXPECT_EQ(AppState.mouseMoved, 0);
    EXPECT_EQ(firstMouseX, 400);
}

TEST_F(ShellDeviceCalls, MousePositionsFromBeforeTheModeChangeAreForgotten) {
    HWND w = StartMainWindow();
    // Seen while the window was still centred on the desktop.
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
    ASSERT_EQ(firstMouseX, 300);
    GiveDirectDraw();
    InitApplication();
    EXPECT_EQ(firstMouseX, 0);
    EXPECT_EQ(firstMouseY, 0);
    // The same resting pointer after the window moved to the corner: not a movement.
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(492, 344));
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(492, 344));
    EXPECT_EQ(AppState.mouseMoved, 0);
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(500, 350));
    EXPECT_EQ(AppState.mouseMoved, 1);
}
