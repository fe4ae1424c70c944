/* Has every window of the desktop, the desktop's own included, repainted at once, and exits.
   Usage: repaint.exe
   Wine does not always repaint what a full-screen program covered when it gives the desktop
   back in another colour depth; this shows whether the desktop itself is back as it was. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show) {
    (void)instance, (void)prev, (void)cmdline, (void)show;
    return RedrawWindow(GetDesktopWindow(), NULL, NULL,
                        RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW)
               ? 0
               : 1;
}
