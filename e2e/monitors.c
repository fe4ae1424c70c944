/* Writes the monitors as a program finds them, for the checks that need more than one.
   Usage: monitors.exe OUTFILE
   OUTFILE gets:
     count=N virtual=L,T,R,B          (SM_CMONITORS and the virtual screen)
     monitor L,T,R,B primary=P        (one a line, as EnumDisplayMonitors lists them) */
#include <windows.h>
#include <stdio.h>

static BOOL CALLBACK on_monitor(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data) {
    MONITORINFO info;
    (void)dc, (void)rect;
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info))
        fprintf((FILE*)data, "monitor %ld,%ld,%ld,%ld primary=%d\n", info.rcMonitor.left,
                info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom,
                (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0);
    return TRUE;
}

int main(int argc, char** argv) {
    FILE* out;
    int x, y;
    if (argc != 2) {
        fprintf(stderr, "usage: monitors OUTFILE\n");
        return 2;
    }
    out = fopen(argv[1], "w");
    if (!out) return 2;
    x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    fprintf(out, "count=%d virtual=%d,%d,%d,%d\n", GetSystemMetrics(SM_CMONITORS), x, y,
            x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EnumDisplayMonitors(NULL, NULL, on_monitor, (LPARAM)out);
    fclose(out);
    return 0;
}
