// The mouse of the stand-in as the user moves and clicks it: which window is under the cursor,
// WM_MOUSEACTIVATE and the activation a click brings, and the mouse messages it gets.
#include "platform/host/user32_model.h"

namespace host {
namespace user32 {

namespace {

bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

struct Button {
    UINT down;
    UINT up;
    WORD flag; // MK_ while down
    WORD x;    // XBUTTON1 or XBUTTON2 in the high word of wParam; 0 for the others
};

Button ButtonOf(int vk) {
    switch (vk) {
    case VK_LBUTTON:
        return Button{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0};
    case VK_RBUTTON:
        return Button{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 0};
    case VK_MBUTTON:
        return Button{WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 0};
    case VK_XBUTTON1:
        return Button{WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON1, XBUTTON1};
    case VK_XBUTTON2:
        return Button{WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON2, XBUTTON2};
    default:
        Fatal("Click: %d is no mouse button", vk);
    }
}

// The position in the window's client coordinates, as the mouse messages carry it.
LPARAM ClientPosition(const Window* w, POINT screen) {
    POINT o = ClientOrigin(w);
    return MAKELPARAM(screen.x - o.x, screen.y - o.y);
}

} // namespace

Window* WindowAt(POINT p) {
    Window* at = nullptr;
    for (Window* w : U().windows)
        if (!w->parent && !w->destroying && Visible(w) && Contains(ScreenRect(w), p) &&
            (!at || InFront(w, at)))
            at = w;
    // Then down the children: the last made lies in front.
    for (bool deeper = at != nullptr; deeper;) {
        deeper = false;
        Window* child = nullptr;
        for (Window* c : U().windows)
            if (c->parent == at && !c->destroying && Visible(c) && Contains(ScreenRect(c), p))
                child = c;
        if (child) {
            at = child;
            deeper = true;
        }
    }
    return at;
}

} // namespace user32

void PointerTo(int x, int y) {
    using namespace user32;
    MoveCursor(x, y);
    POINT p = CursorPosition();
    Window* w = WindowAt(p);
    if (!w || OtherProcess(TopLevelOf(w))) return; // the desktop's or another program's
    PostInput(H(w), WM_MOUSEMOVE, 0, ClientPosition(w, p));
}

void Click(int vk) {
    using namespace user32;
    Button b = ButtonOf(vk);
    TapKey(vk);
    POINT p = CursorPosition();
    Window* w = WindowAt(p);
    if (!w) return; // on the desktop
    Window* top = TopLevelOf(w);
    if (OtherProcess(top)) Fatal("Click: a click on another program's window is not modelled");
    State& u = U();
    bool eaten = false;
    if (u.active != top) {
        LRESULT answer = Deliver(w, WM_MOUSEACTIVATE, (WPARAM)H(top), MAKELPARAM(HTCLIENT, b.down));
        eaten = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
        bool refused = answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT ||
                       (top->exStyle & WS_EX_NOACTIVATE);
        if (!refused && Alive(top) && !top->destroying) {
            u.foreground = true;
            Activate(top, WA_CLICKACTIVE);
        }
    }
    if (eaten || !Alive(w)) return;
    LPARAM at = ClientPosition(w, p);
    PostInput(H(w), b.down, MAKEWPARAM(b.flag, b.x), at);
    PostInput(H(w), b.up, MAKEWPARAM(0, b.x), at);
}

} // namespace host
