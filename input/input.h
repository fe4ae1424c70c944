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

// A key or button pressed and released between two polls is found up both times. Its
// key-up or button-up message to the main window (WM_KEYUP, WM_SYSKEYUP, WM_LBUTTONUP,
// WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP) is noted when the poll left the key at KeyUp, and
// the key's next poll reports it as KeyReleased. Messages that come before the keys were
// first polled (a key held since before the window came to the front) or while a message box
// is up are not noted.
void NoteKeyUpMessage(UINT msg, WPARAM wParam);
// The window lost the activation: notes go, and none is taken until the keys were polled again.
void ForgetKeyUpNotes();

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
