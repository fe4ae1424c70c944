// Polled input: every key, mouse button, joystick direction and joystick button moves
// through a four-value state machine once per poll; the cursor is read in client coordinates.
#pragma once

#include "platform/winapi.h"

// The state of one key, direction or button, kept in one byte.
enum KeyState : BYTE {
    KeyUp = 0,       // up, and up at the previous poll
    KeyReleased = 1, // up now, down at the previous poll
    KeyPressed = 2,  // down now, up at the previous poll
    KeyHeld = 3,     // down now and at the previous poll
};

// The machine: the state after a poll that found the input down or up.
KeyState NextKeyState(KeyState previous, int down);

// Keys and mouse buttons by virtual-key code.
extern KeyState KeyStates[256];
int PollKey(int vk);
int AnyKeyReleased(int mouseCounts);

// The cursor in client coordinates of the main window, inside the display mode.
extern POINT CursorPos;
void ClipCursorToWindow(int on);
void PollCursor();

struct JoystickState {
    int present; // answered when probed at start
    KeyState up;
    KeyState down;
    KeyState left;
    KeyState right;
    KeyState buttons[8];
};

// Joystick ids 0 and 1.
extern JoystickState Joysticks[2];
void DetectJoysticks();
int ProbeJoystick(UINT id);
void PollJoystick(UINT id);
