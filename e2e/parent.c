/* A visible top-level window to host a preview.
   Usage: parent.exe OUTFILE WIDTH HEIGHT SECONDS [STOPFILE]
   Writes "hwnd=H rect=L,T,R,B" (the window's outer rectangle) to OUTFILE once the window shows,
   then runs until SECONDS have passed or STOPFILE exists, destroys the window and writes
   "destroyed". */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

static const char* stop_file;
static DWORD deadline;

static LRESULT CALLBACK parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        if (GetTickCount() >= deadline || (stop_file && GetFileAttributesA(stop_file) != INVALID_FILE_ATTRIBUTES))
            DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int main(int argc, char** argv) {
    WNDCLASSA wc;
    HWND hwnd;
    RECT r;
    MSG msg;
    FILE* out;

    if (argc < 5) {
        fprintf(stderr, "usage: parent OUTFILE WIDTH HEIGHT SECONDS [STOPFILE]\n");
        return 2;
    }
    deadline = GetTickCount() + (DWORD)(atof(argv[4]) * 1000);
    stop_file = argc > 5 ? argv[5] : NULL;

    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = parent_proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = "E2E Parent";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "E2E Parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 40, 40, atoi(argv[2]),
                           atoi(argv[3]), NULL, NULL, wc.hInstance, NULL);
    if (!hwnd) return 3;
    UpdateWindow(hwnd);
    SetTimer(hwnd, 1, 50, NULL);

    GetWindowRect(hwnd, &r);
    out = fopen(argv[1], "wb");
    if (!out) return 2;
    fprintf(out, "hwnd=%lu rect=%ld,%ld,%ld,%ld\n", (unsigned long)(ULONG_PTR)hwnd, r.left, r.top, r.right, r.bottom);
    fflush(out);

    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    fprintf(out, "destroyed\n");
    fclose(out);
    return 0;
}
