/* Shows TEXT as a window title and writes it to the debugger, so that a run can check that
   its texts reach Wine's debug output and X window titles as CP932 should.
   Usage: say.exe TEXT     Ends on a key press, or after 60 seconds. */
#include <windows.h>
#include <string.h>

static LRESULT CALLBACK say_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN || msg == WM_TIMER) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show) {
    WNDCLASSA wc;
    HWND hwnd;
    MSG msg;
    char line[512];
    (void)prev, (void)cmdline, (void)show;

    if (__argc < 2 || strlen(__argv[1]) > sizeof line - 2) return 2;
    strcpy(line, __argv[1]);
    strcat(line, "\n");
    OutputDebugStringA(line);

    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = say_proc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    wc.lpszClassName = "E2E Say";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, __argv[1], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 200, NULL,
                           NULL, instance, NULL);
    if (!hwnd) return 3;
    SetForegroundWindow(hwnd);
    SetTimer(hwnd, 1, 60000, NULL);
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
