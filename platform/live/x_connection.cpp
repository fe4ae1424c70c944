// Error handling of the live platform's X connection.
#include "platform/live/x_connection.h"

#include <atomic>
#include <cstdio>

namespace live {
namespace {

XTarget watched;
// Someone else's window's colormap is its owner's too: a daemon that ends frees it with its
// windows, before its hacks free the colours they took from it.
Colormap watchedColormap = None;
bool verboseErrors = false;
std::atomic<bool> lost{false};
std::atomic<bool> gone{false};
ErrorTrap* innermostTrap = nullptr;
int trappedErrors = 0;

int OnTrappedError(Display*, XErrorEvent*) {
    ++trappedErrors;
    return 0;
}

int OnError(Display* display, XErrorEvent* e) {
    // The target's id in an error about a window or a drawable: it no longer exists.
    if (e->resourceid == watched.window &&
        (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        gone = true;
        return 0;
    }
    if (e->error_code == BadColor && watchedColormap != None && e->resourceid == watchedColormap)
        return 0;
    if (verboseErrors) {
        char text[128] = "";
        XGetErrorText(display, e->error_code, text, sizeof text);
        fprintf(stderr, "hanerukao: X error %s (request %d.%d, resource 0x%lx)\n", text,
                e->request_code, e->minor_code, e->resourceid);
    }
    return 0;
}

int OnIOError(Display*) {
    lost = true;
    return 0; // Xlib calls the exit handler next
}

void OnIOErrorExit(Display*, void*) {
    lost = true; // returning leaves the display unusable; the program ends on its own terms
}

} // namespace

void WatchConnection(const XTarget& target, bool verbose) {
    watched = target;
    verboseErrors = verbose;
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIOError);
    XSetIOErrorExitHandler(target.display, OnIOErrorExit, nullptr);
    watchedColormap = None;
    XWindowAttributes a;
    if (target.foreign && XGetWindowAttributes(target.display, target.window, &a))
        watchedColormap = a.colormap;
}

bool ConnectionLost() {
    return lost.load();
}
bool TargetGone() {
    return gone.load();
}
void MarkTargetGone() {
    gone = true;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(innermostTrap) {
    if (!lost) XSync(display_, False); // earlier requests' errors are not this trap's
    innermostTrap = this;
    trappedErrors = 0;
    previous_ = XSetErrorHandler(OnTrappedError);
}

ErrorTrap::~ErrorTrap() {
    if (!lost) XSync(display_, False);
    XSetErrorHandler(previous_);
    innermostTrap = outer_;
}

bool ErrorTrap::Failed() {
    if (!lost) XSync(display_, False);
    return trappedErrors != 0 || lost;
}

} // namespace live
