// The user at the keyboard and the mouse: a key or button goes down or up in the key table, and
// the window Windows would tell gets the message it would post.
#include "platform/host/user32_model.h"

namespace host {
namespace {

using user32::Window;

// Key messages carry the generic code for either side's Shift, Control and Alt.
int GenericKey(int vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// A generic code pressed stands for the left key.
int LeftKey(int vk) {
    switch (vk) {
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return VK_LCONTROL;
    case VK_MENU:
        return VK_LMENU;
    default:
        return vk;
    }
}

int OtherSide(int sided) {
    return (sided - VK_LSHIFT) % 2 == 0 ? sided + 1 : sided - 1;
}

// The focus window when it lies in the active window, else the active window; none while
// another program has the keyboard (or a message box of ours, which the model leaves out).
Window* KeyboardWindow() {
    user32::State& u = user32::U();
    if (!u.appActive || !u.active || u.otherInFront) return nullptr;
    if (Window* f = user32::Live(u.focus)) {
        Window* top = f;
        while (top->parent)
            top = top->parent;
        if (top == u.active) return f;
    }
    return u.active;
}

} // namespace

void PressKey(int vk, bool down) {
    vk = LeftKey(vk);
    int generic = GenericKey(vk);
    bool wasDown = KeyIsDown(generic);
    bool altBefore = KeyIsDown(VK_MENU);
    SetKey(vk, down);
    if (generic != vk) SetKey(generic, down || KeyIsDown(OtherSide(vk)));
    // Alt's own press and release, and keys while it is down, are system keys; F10 is one too.
    bool alt = down ? KeyIsDown(VK_MENU) : altBefore;
    bool system = alt || generic == VK_F10;
    UINT msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    bool extended = vk == VK_RCONTROL || vk == VK_RMENU;
    LPARAM lParam = (LPARAM)(1u | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) |
                             (wasDown ? 1u << 30 : 0u) | (down ? 0u : 1u << 31));
    if (Window* w = KeyboardWindow()) PostInput(user32::H(w), msg, (WPARAM)generic, lParam);
}

void PressButton(HWND hwnd, int vk, bool down) {
    user32::MouseButton b = user32::ButtonOf(vk, "PressButton");
    SetKey(vk, down);
    if (Window* w = user32::Live(hwnd)) user32::PostButton(w, b, down, CursorPosition());
}

namespace user32 {

MouseButton ButtonOf(int vk, const char* caller) {
    switch (vk) {
    case VK_LBUTTON:
        return MouseButton{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0};
    case VK_RBUTTON:
        return MouseButton{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 0};
    case VK_MBUTTON:
        return MouseButton{WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 0};
    case VK_XBUTTON1:
        return MouseButton{WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON1, XBUTTON1};
    case VK_XBUTTON2:
        return MouseButton{WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON2, XBUTTON2};
    default:
        Fatal("%s(%d): not a mouse button", caller, vk);
    }
}

WPARAM MouseKeys() {
    const struct {
        int vk;
        WPARAM flag;
    } keys[] = {{VK_LBUTTON, MK_LBUTTON},  {VK_RBUTTON, MK_RBUTTON}, {VK_SHIFT, MK_SHIFT},
                {VK_CONTROL, MK_CONTROL},  {VK_MBUTTON, MK_MBUTTON}, {VK_XBUTTON1, MK_XBUTTON1},
                {VK_XBUTTON2, MK_XBUTTON2}};
    WPARAM flags = 0;
    for (const auto& k : keys)
        if (KeyIsDown(k.vk)) flags |= k.flag;
    return flags;
}

void PostButton(Window* w, const MouseButton& b, bool down, POINT screen) {
    // A tapped button is not down in the key table: its own flag follows the message.
    WPARAM keys = down ? MouseKeys() | b.flag : MouseKeys() & ~b.flag;
    POINT o = ClientOrigin(w);
    PostInput(H(w), down ? b.down : b.up, keys | (WPARAM)b.x << 16,
              MAKELPARAM(screen.x - o.x, screen.y - o.y));
}

} // namespace user32
} // namespace host
