// The cursor: confined to the main window on request, and read in client coordinates held
// inside the display mode.
#include "input/input.h"

#include "app/framework.h"
#include "display/cddraw.h"

POINT CursorPos;

void ClipCursorToWindow(int on) {
    if (on)
        ClipCursor(&AppState.clientRect);
    else
        ClipCursor(nullptr);
}

void PollCursor() {
    // Read into a local first: when the read fails, the last position stands rather than a
    // client position converted a second time.
    POINT p;
    if (!GetCursorPos(&p)) return;
    ScreenToClient(AppState.hWnd, &p);
    if (p.x < 0)
        p.x = 0;
    else if (p.x >= g_DDraw.width)
        p.x = g_DDraw.width - 1;
    if (p.y < 0)
        p.y = 0;
    else if (p.y >= g_DDraw.height)
        p.y = g_DDraw.height - 1;
    CursorPos = p;
}
