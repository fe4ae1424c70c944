/* Takes the display from whatever runs, as a full-screen game would, then gives it back.
   Usage: takeover.exe OUTFILE SECONDS [STOPFILE [WIDTHxHEIGHTxBITS]]
   Makes a topmost popup of the mode's size, takes DirectDraw's exclusive level and the mode
   (800x600x16 unless given), shows a grey primary for SECONDS, restores the mode and the
   normal level and destroys its window. A STOPFILE of "-" is none.
   With STOPFILE it then stays, with a 1x1 window off the screen that never takes activation (so the virtual desktop stays open), until STOPFILE exists.
   OUTFILE gets one line per step, flushed as it happens:
     foreground hwnd=H rect=L,T,R,B iconic=I     (the window in front before taking the display)
     step NAME hr=0x...                          (each DirectDraw call)
     taken                                       (the mode is set and the primary shown)
     mode width=W height=H bpp=B                 (the desktop as the program sees it, at each stage)
     given back
     mode end ...                                (with STOPFILE: the desktop when it appeared)
   Exit code 0 when every step succeeded, 1 otherwise. */
#include <windows.h>
#include <ddraw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE* out;

static void note_mode(const char* when) {
    HDC dc = GetDC(NULL);
    fprintf(out, "mode %s width=%d height=%d bpp=%d\n", when, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
            GetDeviceCaps(dc, BITSPIXEL));
    ReleaseDC(NULL, dc);
    fflush(out);
}

static void note_foreground(const char* when) {
    HWND fg = GetForegroundWindow();
    RECT r = {0, 0, 0, 0};
    GetWindowRect(fg, &r);
    fprintf(out, "foreground %s hwnd=%lu rect=%ld,%ld,%ld,%ld iconic=%d\n", when, (unsigned long)(ULONG_PTR)fg, r.left, r.top,
            r.right, r.bottom, IsIconic(fg) ? 1 : 0);
    fflush(out);
}

static int step(const char* name, HRESULT hr) {
    fprintf(out, "step %s hr=0x%08lx\n", name, (unsigned long)hr);
    fflush(out);
    return hr == DD_OK;
}

static void pump(DWORD ms) {
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

int main(int argc, char** argv) {
    WNDCLASSA wc;
    HWND hwnd;
    LPDIRECTDRAW dd = NULL;
    LPDIRECTDRAWSURFACE primary = NULL;
    DDSURFACEDESC desc;
    DDBLTFX fx;
    int width = 800, height = 600, bits = 16;
    const char* stop_file;
    int ok = 1;
    double seconds;

    if (argc < 3) {
        fprintf(stderr, "usage: takeover OUTFILE SECONDS [STOPFILE [WIDTHxHEIGHTxBITS]]\n");
        return 2;
    }
    out = fopen(argv[1], "wb");
    if (!out) return 2;
    seconds = atof(argv[2]);
    stop_file = argc > 3 && strcmp(argv[3], "-") != 0 ? argv[3] : NULL;
    if (argc > 4 && sscanf(argv[4], "%dx%dx%d", &width, &height, &bits) != 3) return 2;
    note_foreground("before");
    note_mode("before");

    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = "E2E Takeover";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "E2E Takeover", WS_POPUP | WS_VISIBLE, 0, 0, width, height, NULL, NULL,
                           wc.hInstance, NULL);
    if (!hwnd) return 3;
    SetForegroundWindow(hwnd);
    pump(100);

    ok &= step("DirectDrawCreate", DirectDrawCreate(NULL, &dd, NULL));
    if (dd) {
        ok &= step("SetCooperativeLevel", IDirectDraw_SetCooperativeLevel(dd, hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));
        ok &= step("SetDisplayMode", IDirectDraw_SetDisplayMode(dd, width, height, bits));
        ZeroMemory(&desc, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ok &= step("CreateSurface", IDirectDraw_CreateSurface(dd, &desc, &primary, NULL));
        if (primary) {
            ZeroMemory(&fx, sizeof fx);
            fx.dwSize = sizeof fx;
            fx.dwFillColor = bits == 8 ? 7 : 0x4208; /* grey */
            ok &= step("Blt", IDirectDrawSurface_Blt(primary, NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
        }
    }
    fprintf(out, "taken\n");
    note_foreground("taken");
    note_mode("taken");
    pump((DWORD)(seconds * 1000));

    if (primary) IDirectDrawSurface_Release(primary);
    if (dd) {
        ok &= step("RestoreDisplayMode", IDirectDraw_RestoreDisplayMode(dd));
        ok &= step("SetCooperativeLevel", IDirectDraw_SetCooperativeLevel(dd, hwnd, DDSCL_NORMAL));
        IDirectDraw_Release(dd);
    }
    DestroyWindow(hwnd);
    pump(300);
    fprintf(out, "given back\n");
    note_foreground("after");
    note_mode("after");
    if (stop_file) {
        HWND stay = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, wc.lpszClassName, "E2E Takeover stays", WS_POPUP,
                                    2000, 2000, 1, 1, NULL, NULL, wc.hInstance,
                                    NULL);
        ShowWindow(stay, SW_SHOWNOACTIVATE);
        while (GetFileAttributesA(stop_file) == INVALID_FILE_ATTRIBUTES) pump(50);
        note_mode("end");
        DestroyWindow(stay);
    }
    fclose(out);
    return ok ? 0 : 1;
}
