// The black windows over the monitors DirectDraw leaves to the desktop: one over each monitor
// but the primary while the saver holds the display full screen. Input over them counts as
// input over the main window; they never take the activation from it.
#include "app/diag.h"
#include "app/framework.h"
#include "app/shell.h"
#include "display/cddraw.h"

#include <cstring>

const char kCoverClassName[] = "Class Korvane Cover";

CoverTable Covers = {};

namespace {

struct MonitorList {
    RECT rects[kMaxCovers];
    int count;
};

// Every monitor but the primary, which is the one DirectDraw took: DirectDrawEnumerateA offers
// no other display of the desktop, and DirectDrawCreate without a driver makes the primary's.
// A monitor whose record cannot be read gets no cover.
BOOL CALLBACK AddOtherMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MonitorList* list = reinterpret_cast<MonitorList*>(data);
    MONITORINFO info;
    memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY)) return TRUE;
    if (list->count < kMaxCovers) list->rects[list->count++] = info.rcMonitor;
    return TRUE; // on to the end, so that FALSE can only mean a failure
}

int RegisterCoverClass() {
    if (Covers.classRegistered) return 1;
    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CoverWndProc;
    wc.hInstance = AppState.hInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW); // as over the main window
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kCoverClassName;
    Covers.classRegistered = RegisterClassExA(&wc) != 0;
    return Covers.classRegistered;
}

// Hidden until placed. Owned by the main window: above it, out of the task bar and Alt+Tab
// (with WS_EX_TOOLWINDOW), and destroyed with it.
HWND MakeCover(const RECT& r) {
    HWND cover = nullptr;
    if (RegisterCoverClass())
        cover =
            CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCoverClassName,
                            "", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            AppState.hWnd, nullptr, AppState.hInstance, nullptr);
    // The saver runs on without it: that monitor goes on showing the desktop.
    if (!cover) DebugLog("モニターを覆うウインドウが作れません\n");
    return cover;
}

// In the cover's client coordinates, and then the main window's: one frame for both (full
// screen, the screen's), so that a move from one onto the other is a movement. Both halves are
// signed here and packed again as the system packs them, so a monitor left of or above the
// primary gives what the mouse rule reads as large unsigned numbers.
void ForwardToMainWindow(HWND cover, UINT msg, WPARAM wParam, LPARAM lParam) {
    POINT p = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    if (!ClientToScreen(cover, &p) || !ScreenToClient(AppState.hWnd, &p)) return;
    SendMessageA(AppState.hWnd, msg, wParam, MAKELPARAM(p.x, p.y));
}

} // namespace

void ShowCovers() {
    if (g_DDraw.ready != 1 || !(g_DDraw.coopFlags & DDSCL_FULLSCREEN)) {
        HideCovers(); // windowed, or no display: every monitor shows the desktop
        return;
    }
    Covers.shown = 1;
    MonitorList others = {};
    if (GetSystemMetrics(SM_CMONITORS) > 1 &&
        !EnumDisplayMonitors(nullptr, nullptr, AddOtherMonitor, reinterpret_cast<LPARAM>(&others)))
        others.count = 0;
    for (int i = 0; i < kMaxCovers; ++i) {
        HWND& cover = Covers.windows[i];
        if (i >= others.count) { // a monitor gone
            if (cover) ShowWindow(cover, SW_HIDE);
            continue;
        }
        const RECT& r = others.rects[i];
        if (!cover) cover = MakeCover(r);
        if (cover)
            SetWindowPos(cover, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void HideCovers() {
    Covers.shown = 0;
    for (HWND cover : Covers.windows)
        if (cover) ShowWindow(cover, SW_HIDE);
}

void OnDisplayChange() {
    if (Covers.shown) ShowCovers(); // the other monitors moved with the primary's mode
}

void DestroyCovers() {
    Covers.shown = 0;
    for (HWND& cover : Covers.windows) {
        if (cover) DestroyWindow(cover); // the system has done so when the owner went first
        cover = nullptr;
    }
}

LRESULT CALLBACK CoverWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEACTIVATE: // clicked: the main window keeps the activation, DirectDraw the display
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        ForwardToMainWindow(hwnd, msg, wParam, lParam);
        return 0;
    case WM_XBUTTONUP:
        ForwardToMainWindow(hwnd, msg, wParam, lParam);
        return TRUE;
    case WM_NCDESTROY:
        for (HWND& cover : Covers.windows)
            if (cover == hwnd) cover = nullptr;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
