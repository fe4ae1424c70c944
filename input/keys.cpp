// Keys and mouse buttons: the four-value machine over GetAsyncKeyState, the key-up messages
// that tell of presses too short for the poll to see, and the release test that ends the
// screen saver.
#include "input/input.h"

#include "app/framework.h"

#include <cstring>

KeyState KeyStates[256];

namespace {

// Keys released since their last poll without the poll having seen them down.
BYTE keyUpNoted[256];
// Set once the keys were polled while the window was active: a key-up before that may end a
// press that began before the program had the keyboard.
int keysPolled = 0;

// The virtual key a key-up or button-up message releases; 0 for any other message.
int KeyOfUpMessage(UINT msg, WPARAM wParam) {
    switch (msg) {
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return wParam < 256 ? (int)wParam : 0;
    case WM_LBUTTONUP:
        return VK_LBUTTON;
    case WM_RBUTTONUP:
        return VK_RBUTTON;
    case WM_MBUTTONUP:
        return VK_MBUTTON;
    case WM_XBUTTONUP:
        if (HIWORD(wParam) == XBUTTON1) return VK_XBUTTON1;
        if (HIWORD(wParam) == XBUTTON2) return VK_XBUTTON2;
        return 0;
    default:
        return 0;
    }
}

} // namespace

KeyState NextKeyState(KeyState previous, int down) {
    // A down input after a down-or-released poll is held: KeyReleased turns straight into
    // KeyHeld, never into a second KeyPressed.
    if (down) return previous == KeyUp ? KeyPressed : KeyHeld;
    return (previous == KeyPressed || previous == KeyHeld) ? KeyReleased : KeyUp;
}

int PollKey(int vk) {
    // Codes outside the table have no state to move.
    if (vk < 0 || vk > 255) return KeyUp;
    // While a message box is open the user is answering it, not playing: a release noted
    // before it went up is not reported after it either.
    if (AppState.messageBoxUp == 1) {
        keyUpNoted[vk] = 0;
        return KeyUp;
    }
    keysPolled = 1;
    SHORT r = GetAsyncKeyState(vk);
    int down = HIBYTE(r) != 0; // the low bit (pressed since the last call) is not looked at
    KeyState next = NextKeyState(KeyStates[vk], down);
    if (keyUpNoted[vk]) {
        // Up at the last poll (or it would not be noted), down and up since, as two polls
        // would have seen it: pressed, then released. Down again now, it is held next time.
        keyUpNoted[vk] = 0;
        next = KeyReleased;
    }
    KeyStates[vk] = next;
    return next;
}

int AnyKeyReleased(int mouseCounts) {
    // Stops at the first release; the keys above it move on at the next call.
    for (int vk = 0; vk < 256; ++vk)
        if (PollKey(vk) == KeyReleased) return 1;
    if (AppState.mouseMoved) {
        AppState.mouseMoved = 0;
        if (mouseCounts) return 1;
    }
    return 0;
}

void NoteKeyUpMessage(UINT msg, WPARAM wParam) {
    if (!keysPolled || AppState.messageBoxUp == 1) return;
    int vk = KeyOfUpMessage(msg, wParam);
    // A key the poll saw down is the poll's to report: noting it too would report it twice.
    if (vk != 0 && KeyStates[vk] == KeyUp) keyUpNoted[vk] = 1;
}

void ForgetKeyUpNotes() {
    memset(keyUpNoted, 0, sizeof keyUpNoted);
    keysPolled = 0;
}
