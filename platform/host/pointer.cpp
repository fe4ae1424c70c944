// The mouse of the stand-in as the user moves and clicks it: which window is under the cursor,
// WM_MOUSEACTIVATE and the activation a click brings, and the mouse messages it gets.
#include "platform/host/user32_model.h"

namespace host {
namespace user32 {

namespace {

bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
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
    PostInput(H(w), WM_MOUSEMOVE, MouseKeys(), ClientPosition(w, p));
}

void Click(int vk) {
    using namespace user32;
    MouseButton b = ButtonOf(vk, "Click");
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
    PostButton(w, b, true, p);
    PostButton(w, b, false, p);
}

} // namespace host
