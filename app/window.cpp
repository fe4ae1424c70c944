// The main window and the screen-saver command line, and the preview window.
#include "app/diag.h"
#include "app/framework.h"
#include "app/settings.h"
#include "app/shell.h"

#include <cstdlib>

const char kWindowClassName[] = "Class Korvane";

static_assert(sizeof(void*) != 4 || sizeof(WNDCLASSEXA) == 48, "the 32-bit class record");

namespace {

// The letter of the screen-saver switch (/s, -S, /p ...), or 0 when argument 1 is none.
char SwitchLetter() {
    if (__argc < 2) return 0;
    const char* option = __argv[1];
    if (option[0] != '-' && option[0] != '/') return 0;
    return option[1];
}

// Whether this start would run the saver, as opposed to preview or end.
bool WouldRun() {
    if (!Settings::ScreenSaverMode) return true; // the command line is not read
    char letter = SwitchLetter();
    return letter == 's' || letter == 'S';
}

// A running saver may wait minimised, left behind when another program's window took the
// front; the system starting the saver anew means it should show again. Only a process that may
// set the foreground can hand it on, as a start the system has just made may: the running
// saver is made the foreground window from here, and is allowed to take the front itself while
// its own thread restores it, perhaps after this process has ended. The restore is posted, so a
// saver that no longer answers cannot hold this start up.
void BringBack(HWND running) {
    BOOL iconic = IsIconic(running);
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    AllowSetForegroundWindow(process);
    SetForegroundWindow(running);
    if (iconic) ShowWindowAsync(running, SW_RESTORE);
}

} // namespace

int CreateMainWindow(HINSTANCE instance) {
    if (HWND running = FindWindowA(kWindowClassName, nullptr)) { // another instance runs
        if (WouldRun()) BringBack(running);
        return 0;
    }
    AppState.hInstance = instance;
    if (Settings::ScreenSaverMode && !ParseScreenSaverArgs()) return 0;

    HICON icon = Settings::IconName[0] ? LoadIconA(instance, Settings::IconName)
                                       : LoadIconA(nullptr, IDI_APPLICATION);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = 0;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kWindowClassName;
    wc.hIconSm = icon;
    if (!RegisterClassExA(&wc)) {
        ShowMessage("ウインドウクラスの登録に失敗しました");
        return 0;
    }

    int x = (GetSystemMetrics(SM_CXSCREEN) - Settings::WindowWidth) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - Settings::WindowHeight) / 2;
    AppState.hWnd = CreateWindowExA(WS_EX_APPWINDOW, kWindowClassName, "Untitled",
                                    WS_POPUP | WS_VISIBLE, x, y, Settings::WindowWidth,
                                    Settings::WindowHeight, nullptr, nullptr, instance, nullptr);
    if (!AppState.hWnd) {
        ShowMessage("ウインドウの作成に失敗しました");
        return 0;
    }
    return 1; // visible from its creation: no ShowWindow, no UpdateWindow
}

// /s or -s runs; /p or -p previews; anything else, or nothing, ends the start.
int ParseScreenSaverArgs() {
    switch (SwitchLetter()) {
    case 'P':
    case 'p':
        RunPreview();
        return 0;
    case 'S':
    case 's':
        return 1;
    default:
        return 0;
    }
}

int RunPreview() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = 0;
    wc.lpfnWndProc = PreviewWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = AppState.hInstance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kWindowClassName;
    if (!RegisterClassExA(&wc)) return 0;

    if (__argc < 3) return 0;
    HWND parent = reinterpret_cast<HWND>(static_cast<LONG_PTR>(atol(__argv[2])));
    RECT outer = {0, 0, 0, 0}; // stays empty when the handle is not a window
    GetWindowRect(parent, &outer);
    AppState.hWnd =
        CreateWindowExA(0, kWindowClassName, "Screen Saver Prview", WS_CHILD | WS_VISIBLE, 0, 0,
                        outer.right - outer.left, outer.bottom - outer.top, parent, nullptr,
                        AppState.hInstance, nullptr);
    if (!AppState.hWnd) return 0;
    ShowWindow(AppState.hWnd, SW_SHOW);
    UpdateWindow(AppState.hWnd);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 1;
}

LRESULT CALLBACK PreviewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if constexpr (Settings::PreviewBitmapName[0] != '\0') {
            // Loaded on every paint; a bitmap that does not load draws nothing.
            HBITMAP bitmap = LoadBitmapA(AppState.hInstance, Settings::PreviewBitmapName);
            if (bitmap) {
                HDC memory = CreateCompatibleDC(dc);
                HGDIOBJ previous = SelectObject(memory, bitmap);
                RECT client = {0, 0, 0, 0};
                GetClientRect(hwnd, &client);
                BITMAP info = {};
                GetObjectA(bitmap, sizeof info, &info);
                StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth,
                           info.bmHeight, SRCCOPY);
                SelectObject(memory, previous);
                DeleteDC(memory);
                DeleteObject(bitmap);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
