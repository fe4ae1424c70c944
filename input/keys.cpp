// Keys and mouse buttons: the four-value machine over GetAsyncKeyState, and the release test
// that ends the screen saver.
#include "input/input.h"

#include "app/framework.h"

KeyState KeyStates[256];

KeyState NextKeyState(KeyState previous, int down) {
    // A down input after a down-or-released poll is held: KeyReleased turns straight into
    // KeyHeld, never into a second KeyPressed.
    if (down) return previous == KeyUp ? KeyPressed : KeyHeld;
    return (previous == KeyPressed || previous == KeyHeld) ? KeyReleased : KeyUp;
}

int PollKey(int vk) {
    // While a message box is open the user is answering it, not playing.
    if (AppState.messageBoxUp == 1) return KeyUp;
    // Codes outside the table have no state to move.
    if (vk < 0 || vk > 255) return KeyUp;
    SHORT r = GetAsyncKeyState(vk);
    int down = HIBYTE(r) != 0; // the low bit (pressed since the last call) is not looked at
    KeyState next = NextKeyState(KeyStates[vk], down);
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
