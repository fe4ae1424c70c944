// The main window procedure: keeps the framework state in step with the window, pauses and
// resumes on activation, and holds the full-screen/windowed switch.
#include "app/diag.h"
#include "app/framework.h"
#include "app/settings.h"
#include "app/shell.h"
#include "d3d/cd3d.h"
#include "display/cddraw.h"
#include "images/images.h"
#include "input/input.h"
#include "sound/media.h"

#include <cstring>

int firstMouseX = 0;
int firstMouseY = 0;

namespace {

// Set while a reactivation runs: restoring the window and rebuilding the display send WM_SIZE
// and WM_ACTIVATE of their own, which must not run the resume a second time.
int reactivating = 0;

// DirectDraw minimises an exclusive window that loses the foreground and, when it is activated
// again, sets the mode back but leaves it minimised: frames would flip into an icon that gets
// no mouse messages. The window comes back to full size before the loss check.
void RestoreIconicFullScreen() {
    if ((g_DDraw.coopFlags & DDSCL_FULLSCREEN) && IsIconic(AppState.hWnd))
        ShowWindow(AppState.hWnd, SW_RESTORE);
}

// Away, the window took the size of the screen DirectDraw left it on (the desktop's, under
// Wine), and restoring gives that size back. Full screen, it covers the saver's own mode again,
// at (0, 0), as the mode change at the start made it; a window already there is left alone.
void CoverScreen() {
    if (g_DDraw.ready != 1 || !(g_DDraw.coopFlags & DDSCL_FULLSCREEN)) return;
    SetWindowPos(AppState.hWnd, nullptr, 0, 0, g_DDraw.width, g_DDraw.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnMouseMove(LPARAM lParam) {
    int x = LOWORD(lParam);
    int y = HIWORD(lParam);
    if (firstMouseX == 0) { // x 0 counts as no position yet
        firstMouseX = x;
        firstMouseY = y;
    }
    if (firstMouseX != 0 && x != firstMouseX && y != firstMouseY) AppState.mouseMoved = 1;
}

void OnMove(HWND hwnd) {
    // The window's own handle: the first WM_MOVE comes while CreateWindowExA runs, before
    // AppState.hWnd holds it.
    RECT client = {0, 0, 0, 0};
    GetClientRect(hwnd, &client);
    POINT topLeft = {client.left, client.top};
    POINT bottomRight = {client.right, client.bottom};
    ClientToScreen(hwnd, &topLeft);
    ClientToScreen(hwnd, &bottomRight);
    AppState.clientRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void OnPaint(HWND hwnd) {
    // Zeroed first: when BeginPaint fails, EndPaint then gets no device context rather than
    // whatever the stack held.
    PAINTSTRUCT ps;
    memset(&ps, 0, sizeof ps);
    BeginPaint(hwnd, &ps);
    if (g_DDraw.ready == 1 && !AppState.active && !(g_DDraw.coopFlags & DDSCL_FULLSCREEN)) {
        if (AppState.use3D && g_D3D.ready == 1) g_D3D.HandlePaint(ps.hdc);
        g_DDraw.Present();
    }
    EndPaint(hwnd, &ps);
}

void OnDestroy() {
    DestroyCovers();
    CloseMedia();
    ReleaseAllSlots();
    ClipCursorToWindow(0);
    PostQuitMessage(0);
}

LRESULT OnQueryNewPalette() {
    if (g_DDraw.ready != 1) return 0;
    g_DDraw.ReleasePalette();
    if (!g_DDraw.BuildPalette(nullptr)) {
        ShowMessage("パレットの復帰に失敗しました");
        RequestClose();
        return 1;
    }
    return 0;
}

} // namespace

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_MOVE:
        OnMove(hwnd);
        return 0;
    case WM_SIZE:
    case WM_ACTIVATE:
        if (g_DDraw.ready == 1) OnActivateOrSize(msg, wParam);
        if (msg == WM_ACTIVATE && AppState.use3D && g_D3D.ready == 1) g_D3D.HandleActivate(wParam);
        return 0;
    case WM_PAINT:
        OnPaint(hwnd);
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_EXITSIZEMOVE:
        g_DDraw.paused = 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
        if (LOWORD(wParam) == AppState.quitKey) RequestClose();
        return 0;
    case WM_SYSKEYUP: // every one ends here, so Alt+key never reaches the default handling
        if (wParam == VK_RETURN && !g_DDraw.modeLocked && !Settings::NoModeToggle)
            ToggleFullScreen(); // the key switched the mode: it asks for no close
        else
            NoteKeyUpMessage(msg, wParam);
        return 0;
    case WM_KEYUP:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        NoteKeyUpMessage(msg, wParam);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_XBUTTONUP:
        // TRUE says it was handled, as the message asks; the default handling would make a
        // browser's back or forward command of it.
        NoteKeyUpMessage(msg, wParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == 1 && HIWORD(wParam) == LBN_DBLCLK)
            AppState.listSelection = (int)SendDlgItemMessageA(AppState.hWnd, 1, LB_GETCURSEL, 0, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The whole value: no screen saver is started over this one.
        if (wParam == SC_SCREENSAVE) return 1;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        return 0;
    case WM_ENTERMENULOOP:
        g_DDraw.paused = 1;
        if (g_DDraw.dd) g_DDraw.dd->FlipToGDISurface();
        DrawMenuBar(AppState.hWnd);
        RedrawWindow(AppState.hWnd, nullptr, nullptr, RDW_FRAME);
        return 0;
    case WM_EXITMENULOOP:
        g_DDraw.paused = 0;
        return 0;
    case WM_QUERYNEWPALETTE:
        return OnQueryNewPalette();
    case WM_DISPLAYCHANGE:
        OnDisplayChange();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case MM_MCINOTIFY:
        if (wParam == MCI_NOTIFY_SUCCESSFUL) OnMciNotify(); // whichever device sent it
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void OnActivateOrSize(UINT message, WPARAM wParam) {
    if (AppState.closing || reactivating) return;
    // WM_SIZE compares the whole wParam; WM_ACTIVATE only its low word (the high word
    // says whether the window is minimised).
    WORD state = LOWORD(wParam);
    bool pause = (message == WM_SIZE && wParam == SIZE_MINIMIZED) ||
                 (message == WM_ACTIVATE && state == WA_INACTIVE);
    bool resume = (message == WM_SIZE && wParam == SIZE_RESTORED) ||
                  (message == WM_ACTIVATE && (state == WA_ACTIVE || state == WA_CLICKACTIVE));
    if (pause) {
        AppState.active = 0;
        ForgetKeyUpNotes(); // what the user did before leaving is not for when they are back
        PauseMedia();
        HideCovers(); // the display is given back to the desktop
        return;
    }
    if (!resume || AppState.active == 1) return;
    reactivating = 1;
    RestoreIconicFullScreen();
    int destroyed = 0;
    if (!g_DDraw.primary || g_DDraw.primary->IsLost() != DD_OK) { // the display was taken away
        DebugLog("BUFFER LOST:スクリーンバッファを再構築します。\n");
        if (!g_DDraw.Restore()) {
            ShowMessage("バッファが復元できません\nアプリケーションを終了します\n");
            SendMessageA(AppState.hWnd, WM_CLOSE, 0, 0);
            destroyed = !IsWindow(AppState.hWnd);
        }
        if (AppState.use3D) { // whatever the restore gave
            g_D3D.ReleaseDevice();
            g_D3D.CreateDevice();
        }
        // The mode changed twice under the window and the cursor with it: a position seen
        // before would make a resting mouse look moved.
        firstMouseX = 0;
        firstMouseY = 0;
        if (!destroyed) CoverScreen();
    }
    // Once the close has destroyed the window, WM_DESTROY has closed the media: resuming
    // them now would start a module thread that nothing joins before the program ends.
    if (!destroyed) {
        ResumeMedia();
        ShowCovers();
    }
    AppState.active = 1;
    reactivating = 0;
}

void ToggleFullScreen() {
    if (Settings::NoModeToggle) return;
    if (AppState.use3D) g_D3D.ReleaseDevice();
    g_DDraw.ReleaseSurfaces();
    if (g_DDraw.coopFlags & DDSCL_FULLSCREEN)
        g_DDraw.coopFlags = g_DDraw.coopWindowed;
    else
        g_DDraw.coopFlags = g_DDraw.coopFullScreen;
    g_DDraw.ApplyMode(); // its result is not examined
    ShowCovers();        // windowed, they go
    if (AppState.use3D) g_D3D.CreateDevice();
}
