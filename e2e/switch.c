/* Takes the foreground away from a program's window for a while and gives it back, as another
   program coming to the front and going again would.
   Usage: switch.exe CLASS MILLISECONDS
   Shows a window of its own in front (the other program loses activation), pumps messages for
   MILLISECONDS, then restores the first visible window of CLASS, brings it to the foreground
   and destroys its own window. Exit code: 0 done, 1 no window of CLASS, 2 usage. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

static void pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    MSG msg;
    while ((LONG)(end - GetTickCount()) > 0) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

int main(int argc, char** argv) {
    WNDCLASSA wc;
    HWND own, other;
    if (argc < 3) {
        fprintf(stderr, "usage: switch CLASS MILLISECONDS\n");
        return 2;
    }
    other = FindWindowA(argv[1], NULL);
    if (!other) return 1;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "e2e switch";
    RegisterClassA(&wc);
    own = CreateWindowExA(WS_EX_TOPMOST, "e2e switch", "switch", WS_POPUP | WS_VISIBLE, 300, 300,
                          200, 100, NULL, NULL, wc.hInstance, NULL);
    SetForegroundWindow(own);
    pump((DWORD)atoi(argv[2]));
    if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    SetForegroundWindow(other);
    DestroyWindow(own);
    pump(200);
    return 0;
}
