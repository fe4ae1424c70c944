// X events into the model's queue and key table.
#include "platform/live/x_events.h"

#include "platform/host/hostctl.h"
#include "platform/live/keymap.h"
#include "platform/live/monotonic_clock.h"
#include "platform/live/x_presenter.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace live {
namespace {

// The program's top-level windows: input goes to the first, a close to each.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    for (HWND w : host::ListWindows()) {
        host::WindowInfo info;
        if (host::GetWindowInfo(w, &info) && !(info.style & WS_CHILD)) out.push_back(w);
    }
    return out;
}

HWND InputWindow() {
    std::vector<HWND> windows = TopLevelWindows();
    return windows.empty() ? nullptr : windows.front();
}

// lParam of a key message: repeat count 1, the scan code, the previous state, the transition.
LPARAM KeyParam(unsigned keycode, bool wasDown, bool up) {
    unsigned scan = keycode >= 8 ? (keycode - 8) & 0xFF : 0;
    return (LPARAM)(1u | (scan << 16) | (wasDown ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u));
}

} // namespace

void XEventSource::Open(const XTarget& target, XPresenter* presenter, MonotonicClock* clock,
                        int wakeFd) {
    target_ = target;
    presenter_ = presenter;
    clock_ = clock;
    wakeFd_ = wakeFd;
    protocols_ = XInternAtom(target.display, "WM_PROTOCOLS", False);
    deleteWindow_ = XInternAtom(target.display, "WM_DELETE_WINDOW", False);
    // A held key sends presses only, as Windows' typematic repeat does; without this X
    // would send a release with every repeat, and a held key would end the saver.
    if (!target.foreign) XkbSetDetectableAutoRepeat(target.display, True, nullptr);
}

void XEventSource::RequestClose() {
    closeRequested_ = true;
}

// The close of a signal or of a dead window, as WM_CLOSE closes the program, once it has a
// window to close.
void XEventSource::CloseIfRequested() {
    if (!closeRequested_ || closeSent_) return;
    std::vector<HWND> windows = TopLevelWindows();
    if (windows.empty()) return;
    closeSent_ = true;
    for (HWND w : windows)
        if (IsWindow(w)) SendMessageA(w, WM_CLOSE, 0, 0);
}

void XEventSource::Poll() {
    if (wakeFd_ >= 0) {
        char buf[16];
        while (read(wakeFd_, buf, sizeof buf) > 0)
            RequestClose();
    }
    if (!Finished()) {
        while (!Finished() && XPending(target_.display) > 0) {
            XEvent e;
            XNextEvent(target_.display, &e);
            Handle(e);
        }
        FlushMotion();
    }
    if (Finished()) RequestClose(); // nothing will be shown or heard any more: end quietly
    CloseIfRequested();
}

bool XEventSource::Wait() {
    if (!Finished() && XPending(target_.display) > 0) {
        Poll();
        return true;
    }
    pollfd fds[2];
    int n = 0;
    if (wakeFd_ >= 0) fds[n++] = pollfd{wakeFd_, POLLIN, 0};
    if (!Finished()) {
        XFlush(target_.display);
        fds[n++] = pollfd{ConnectionNumber(target_.display), POLLIN, 0};
    }
    // No timers are modelled, so nothing falls due: only input or a close ends the wait.
    long long start = clock_ ? clock_->Microseconds() : 0;
    while (n > 0 && poll(fds, (nfds_t)n, -1) < 0 && errno == EINTR) {
    }
    if (clock_) clock_->AddWaited(clock_->Microseconds() - start);
    Poll();
    return true;
}

void XEventSource::Handle(XEvent& e) {
    if (e.xany.window != target_.window) return;
    switch (e.type) {
    case ConfigureNotify:
        presenter_->Resize(e.xconfigure.width, e.xconfigure.height);
        break;
    case Expose:
        if (e.xexpose.count == 0) presenter_->Redraw();
        break;
    case DestroyNotify:
        MarkTargetGone();
        break;
    case ClientMessage:
        // The window manager's close button: as the system menu's Close.
        if (!target_.foreign && e.xclient.message_type == protocols_ &&
            (Atom)e.xclient.data.l[0] == deleteWindow_)
            if (HWND w = InputWindow()) SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case KeyPress:
    case KeyRelease:
        if (!target_.foreign) Key(e.xkey, e.type == KeyPress);
        break;
    case ButtonPress:
    case ButtonRelease:
        if (!target_.foreign) Button(e.xbutton, e.type == ButtonPress);
        break;
    case MotionNotify:
        if (!target_.foreign) {
            // Like Windows, one mouse move for all the motion since the last look.
            motionPending_ = true;
            motionX_ = e.xmotion.x;
            motionY_ = e.xmotion.y;
        }
        break;
    default:
        break;
    }
}

void XEventSource::FlushMotion() {
    if (!motionPending_) return;
    motionPending_ = false;
    int x = 0, y = 0;
    presenter_->ToScreen(motionX_, motionY_, &x, &y);
    host::MoveCursor(x, y);
    HWND w = InputWindow();
    if (!w) return;
    POINT p = {x, y};
    ScreenToClient(w, &p);
    host::PostInput(w, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
}

void XEventSource::Key(XKeyEvent& e, bool down) {
    FlushMotion(); // in the order they happened
    KeySym sym = XLookupKeysym(&e, 0);
    int vk = VirtualKeyOf(sym);
    int sided = SidedVirtualKeyOf(sym);
    bool wasDown = keyDown_[vk];
    keyDown_[vk] = down;
    host::SetKey(vk, down);
    if (sided) host::SetKey(sided, down);
    // Alt held, or Alt itself: the system key messages, as Windows sends them.
    bool alt = (e.state & Mod1Mask) || vk == 0x12;
    UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    if (HWND w = InputWindow())
        host::PostInput(w, msg, (WPARAM)vk, KeyParam(e.keycode, wasDown, !down));
}

void XEventSource::Button(XButtonEvent& e, bool down) {
    int vk = 0;
    UINT msg = 0;
    WPARAM which = 0; // the X button, in wParam's high word
    switch (e.button) {
    case Button1:
        vk = 0x01;
        msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case Button2:
        vk = 0x04;
        msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case Button3:
        vk = 0x02;
        msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case 8: // the side buttons
        vk = VK_XBUTTON1;
        msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        which = XBUTTON1;
        break;
    case 9:
        vk = VK_XBUTTON2;
        msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        which = XBUTTON2;
        break;
    default:
        return; // the wheel turns no key
    }
    motionPending_ = true; // the pointer is where the button was pressed
    motionX_ = e.x;
    motionY_ = e.y;
    FlushMotion();
    host::SetKey(vk, down);
    HWND w = InputWindow();
    if (!w) return;
    int x = 0, y = 0;
    presenter_->ToScreen(e.x, e.y, &x, &y);
    POINT p = {x, y};
    ScreenToClient(w, &p);
    host::PostInput(w, msg, MAKEWPARAM(0, which), MAKELPARAM(p.x, p.y));
}

} // namespace live
