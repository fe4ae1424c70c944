/* Takes the foreground with a plain window of its own and stays, as another program's prompt
   would, until STOPFILE exists.
   Usage: front.exe OUTFILE STOPFILE
   The window (class "E2E Front", 200x100 at 40,40, not topmost) is shown and brought to the
   foreground once; it is never raised again, so a window that takes the foreground later
   stays in front of it. OUTFILE gets one line each time the foreground window changes or is
   minimised or restored, flushed as it happens:
     shown hwnd=H
     foreground hwnd=H class="..." iconic=I
   Exit code 0, or 2 on a usage error, 3 when the window cannot be made. */
#include <windows.h>
#include <stdio.h>

int main(int argc, char** argv) {
    WNDCLASSA wc;
    HWND own, last = NULL;
    int last_iconic = -1;
    FILE* out;
    MSG msg;
    if (argc < 3) {
        fprintf(stderr, "usage: front OUTFILE STOPFILE\n");
        return 2;
    }
    out = fopen(argv[1], "wb");
    if (!out) return 2;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = "E2E Front";
    RegisterClassA(&wc);
    own = CreateWindowExA(0, wc.lpszClassName, "E2E Front", WS_POPUP | WS_BORDER | WS_VISIBLE, 40,
                          40, 200, 100, NULL, NULL, wc.hInstance, NULL);
    if (!own) return 3;
    SetForegroundWindow(own);
    fprintf(out, "shown hwnd=%lu\n", (unsigned long)(ULONG_PTR)own);
    fflush(out);
    while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES) {
        HWND fg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        fg = GetForegroundWindow();
        if (fg != last || (IsIconic(fg) ? 1 : 0) != last_iconic) {
            char cls[128] = "";
            last = fg;
            last_iconic = IsIconic(fg) ? 1 : 0;
            GetClassNameA(fg, cls, sizeof cls);
            fprintf(out, "foreground hwnd=%lu class=\"%s\" iconic=%d\n",
                    (unsigned long)(ULONG_PTR)fg, cls, last_iconic);
            fflush(out);
        }
        Sleep(20);
    }
    DestroyWindow(own);
    fclose(out);
    return 0;
}
