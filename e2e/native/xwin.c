/* The X helper of the hack's end-to-end checks: a window to draw into (as the settings
 * program's preview or a daemon's window would be), and what the checks do to it and read from
 * it.
 *
 *   xwin hold W H SECONDS     makes a W x H window, maps it, prints its id (0x...), and keeps
 *                             it until SECONDS have passed or it is destroyed
 *   xwin shot WINDOW FILE     the window's pixels as a binary PPM; WINDOW is an id or "root"
 *   xwin resize WINDOW W H    resizes it
 *   xwin destroy WINDOW       destroys it
 *   xwin masks WINDOW         the events all clients select on it, in hex (all_event_masks)
 *   xwin delete WINDOW        asks it to close as a window manager's close button does
 *                             (WM_PROTOCOLS WM_DELETE_WINDOW)
 *
 * Screenshots widen a channel of n bits to 8 by shifting it up (565's 31 gives 248), as the
 * stand-in shows such colours, so 16-bit frames compare exactly; palette pixels give the
 * colormap's colours. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* dpy;

static int usage(void) {
    fprintf(stderr, "usage: xwin hold W H SECONDS | shot WINDOW FILE | resize WINDOW W H |"
                    " destroy WINDOW | masks WINDOW | delete WINDOW\n");
    return 2;
}

static Window window_arg(const char* text) {
    if (strcmp(text, "root") == 0) return DefaultRootWindow(dpy);
    return (Window)strtoul(text, NULL, 0);
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

static int hold(int w, int h, double seconds) {
    int screen = DefaultScreen(dpy);
    XSetWindowAttributes a;
    memset(&a, 0, sizeof a);
    a.background_pixel = BlackPixel(dpy, screen);
    a.event_mask = StructureNotifyMask; /* only this: the checks read what the hack adds */
    unsigned long mask = CWBackPixel | CWEventMask;
    /* On a palette screen a colormap of the window's own, with every cell free. */
    if (DefaultVisual(dpy, screen)->class == PseudoColor) {
        a.colormap =
            XCreateColormap(dpy, RootWindow(dpy, screen), DefaultVisual(dpy, screen), AllocNone);
        mask |= CWColormap;
    }
    Window win = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, (unsigned)w, (unsigned)h, 0,
                               CopyFromParent, InputOutput, CopyFromParent, mask, &a);
    XStoreName(dpy, win, "xwin");
    XMapWindow(dpy, win);
    for (;;) { /* mapped before its id is given out */
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == MapNotify) break;
    }
    printf("0x%lx\n", (unsigned long)win);
    fflush(stdout);
    double end = now() + seconds;
    while (now() < end) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == DestroyNotify && e.xdestroywindow.window == win) return 0;
        }
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 100);
    }
    return 0;
}

static int bits_of(unsigned long m) {
    int n = 0;
    for (; m; m &= m - 1)
        n++;
    return n;
}

static int shift_of(unsigned long m) {
    int s = 0;
    if (!m) return 0;
    while (!(m & 1)) {
        m >>= 1;
        s++;
    }
    return s;
}

static unsigned widen(unsigned long pixel, unsigned long mask) {
    int n = bits_of(mask);
    unsigned v = (unsigned)((pixel & mask) >> shift_of(mask));
    return n >= 8 ? v >> (n - 8) : v << (8 - n);
}

static int shot(Window win, const char* file) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, win, &a)) return 1;
    XImage* img =
        XGetImage(dpy, win, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!img) return 1;
    XColor* cells = NULL;
    int indexed = a.visual->class == PseudoColor || a.visual->class == StaticColor ||
                  a.visual->class == GrayScale || a.visual->class == StaticGray;
    if (indexed) {
        int n = 1 << a.depth, i;
        cells = calloc((size_t)n, sizeof *cells);
        for (i = 0; i < n; i++)
            cells[i].pixel = (unsigned long)i;
        XQueryColors(dpy, a.colormap ? a.colormap : DefaultColormapOfScreen(a.screen), cells, n);
    }
    FILE* f = fopen(file, "wb");
    if (!f) return 1;
    fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char rgb[3];
            if (indexed) {
                rgb[0] = (unsigned char)(cells[p].red >> 8);
                rgb[1] = (unsigned char)(cells[p].green >> 8);
                rgb[2] = (unsigned char)(cells[p].blue >> 8);
            } else {
                rgb[0] = (unsigned char)widen(p, a.visual->red_mask);
                rgb[1] = (unsigned char)widen(p, a.visual->green_mask);
                rgb[2] = (unsigned char)widen(p, a.visual->blue_mask);
            }
            fwrite(rgb, 1, 3, f);
        }
    free(cells);
    XDestroyImage(img);
    return fclose(f) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xwin: cannot open the display\n");
        return 1;
    }
    int rc;
    if (strcmp(argv[1], "hold") == 0 && argc == 5) {
        rc = hold(atoi(argv[2]), atoi(argv[3]), atof(argv[4]));
    } else if (strcmp(argv[1], "shot") == 0 && argc == 4) {
        rc = shot(window_arg(argv[2]), argv[3]);
    } else if (strcmp(argv[1], "resize") == 0 && argc == 5) {
        XResizeWindow(dpy, window_arg(argv[2]), (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]));
        XSync(dpy, False);
        rc = 0;
    } else if (strcmp(argv[1], "destroy") == 0 && argc == 3) {
        XDestroyWindow(dpy, window_arg(argv[2]));
        XSync(dpy, False);
        rc = 0;
    } else if (strcmp(argv[1], "delete") == 0 && argc == 3) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = window_arg(argv[2]);
        e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, e.xclient.window, False, NoEventMask, &e);
        XSync(dpy, False);
        rc = 0;
    } else if (strcmp(argv[1], "masks") == 0 && argc == 3) {
        XWindowAttributes a;
        rc = XGetWindowAttributes(dpy, window_arg(argv[2]), &a) ? 0 : 1;
        if (!rc) printf("0x%lx\n", (unsigned long)a.all_event_masks);
    } else {
        rc = usage();
    }
    XCloseDisplay(dpy);
    return rc;
}
