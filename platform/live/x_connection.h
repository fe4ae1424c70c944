// The X connection the live platform draws and listens on, and what can go wrong with it: the
// target window destroyed under us, or the connection lost. Both end the program quietly: the
// adapters stop touching X and the product is closed as WM_CLOSE closes it.
#pragma once

#include <X11/Xlib.h>

namespace live {

struct XTarget {
    Display* display = nullptr;
    Window window = 0;
    bool foreign = false; // someone else's (-root, -window-id): only watched, never changed
};

// Installs the error handlers: protocol errors about the target window mark it gone; those
// about the colormap of someone else's target, which its owner may free first, are survived
// quietly; others are reported (with -verbose) and survived. A lost connection marks the
// connection lost and, where Xlib allows it, returns instead of exiting.
void WatchConnection(const XTarget& target, bool verbose);

// True once the connection is lost: no X call may be made any more.
bool ConnectionLost();
// True once the target window is gone (destroyed, or an error said it no longer exists).
bool TargetGone();
void MarkTargetGone();
// Either of the two: nothing will be shown any more.
inline bool Finished() {
    return ConnectionLost() || TargetGone();
}

// Catches the protocol errors of the requests made while it lives (after an XSync): for calls
// that may fail on some servers, such as attaching shared memory to a remote display, or a
// window id that names no window. Works before WatchConnection too.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Syncs and tells whether an error came since the trap was set.
    bool Failed();

  private:
    Display* display_;
    ErrorTrap* outer_;
    XErrorHandler previous_ = nullptr; // the handler in force before the trap
};

} // namespace live
