// Finding or making the window.
#include "hack/target.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

namespace hack {
namespace {

const char kTitle[] = u8"跳ねる顔"; // this file is UTF-8 and not compiled to CP932
const int kWidth = 640;
const int kHeight = 480;

bool Exists(Display* display, Window w) {
    live::ErrorTrap trap(display);
    XWindowAttributes a;
    Status ok = XGetWindowAttributes(display, w, &a);
    return !trap.Failed() && ok;
}

Window MakeOwnWindow(Display* d) {
    int screen = DefaultScreen(d);
    XSetWindowAttributes a = {};
    a.background_pixel = BlackPixel(d, screen);
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | StructureNotifyMask | ExposureMask;
    unsigned long mask = CWBackPixel | CWEventMask;
    // On a palette display a colormap of its own, as the program's palette is its own in full
    // screen: the shared one seldom has 256 free cells.
    if (DefaultVisual(d, screen)->c_class == PseudoColor) {
        a.colormap = XCreateColormap(d, RootWindow(d, screen), DefaultVisual(d, screen), AllocNone);
        mask |= CWColormap;
    }
    Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                             InputOutput, CopyFromParent, mask, &a);
    // WM_NAME in Latin-1 cannot hold the title; _NET_WM_NAME has it in UTF-8.
    XStoreName(d, w, "hanerukao");
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    (const unsigned char*)kTitle, (int)strlen(kTitle));
    XClassHint hint;
    char name[] = "hanerukao", cls[] = "Hanerukao";
    hint.res_name = name;
    hint.res_class = cls;
    XSetClassHint(d, w, &hint);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &del, 1);
    XMapRaised(d, w);
    return w;
}

} // namespace

bool ChooseTarget(Display* d, const Options& o, const char* env, live::XTarget* out,
                  std::string* problem) {
    live::XTarget t;
    t.display = d;
    if (o.where == Where::WindowId) {
        t.window = (Window)o.windowId;
        t.foreign = true;
    } else if (o.where == Where::Root) {
        unsigned long id = 0;
        if (env && *env) {
            if (!ParseWindowId(env, &id)) {
                *problem = std::string("XSCREENSAVER_WINDOW is no window id: \"") + env + "\"";
                return false;
            }
            t.window = (Window)id;
        } else {
            t.window = DefaultRootWindow(d);
        }
        t.foreign = true;
    } else {
        t.window = MakeOwnWindow(d);
        t.foreign = false;
    }
    if (!Exists(d, t.window)) {
        char text[64];
        snprintf(text, sizeof text, "there is no window 0x%lx", (unsigned long)t.window);
        *problem = text;
        return false;
    }
    if (t.foreign) {
        // Someone else's: its size, its exposure and its end, nothing else. Input belongs to
        // its owner (a second client selecting buttons would get BadAccess anyway).
        live::ErrorTrap trap(d);
        XSelectInput(d, t.window, StructureNotifyMask | ExposureMask);
        if (trap.Failed()) {
            *problem = "the window cannot be watched";
            return false;
        }
    }
    *out = t;
    return true;
}

void ReleaseTarget(const live::XTarget& t) {
    if (t.foreign || !t.window || live::Finished()) return;
    XDestroyWindow(t.display, t.window);
    XSync(t.display, False);
}

} // namespace hack
