/* Starts a command line, watches the windows its process makes and writes what it saw.
   Usage: launch.exe OUTFILE TIMEOUT_MS COMMAND-LINE...
   OUTFILE gets one line per event, flushed as it happens:
     desktop width=W height=H bpp=B
     codepage ansi=N         (the ANSI code page, in which the ...A functions read texts)
     start pid=N
     window hwnd=H parent=P class="..." title="..." rect=L,T,R,B style=0x... exstyle=0x...
            unicode="..." foreground=F visible=V
     gone hwnd=H
     timeout                 (the process was still running after TIMEOUT_MS and was terminated)
     exit code=N
   title is the window's text as GetWindowTextA gives it (in the ANSI code page), unicode the same
   text as GetWindowTextW gives it, in UTF-8. Texts are escaped as Wine's debug channel escapes
   them: \n \r \t \" \\, and \xNN for other bytes outside 0x20-0x7e. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_SEEN 256

struct seen {
    HWND hwnd;
    char line[4096];
    int alive;
};

static FILE* out;
static DWORD child_pid;
static struct seen seen[MAX_SEEN];
static int seen_count;

static void escape(char* dst, size_t size, const char* src) {
    static const char hex[] = "0123456789abcdef";
    size_t n = 0;
    for (; *src && n + 5 < size; src++) {
        unsigned char c = (unsigned char)*src;
        if (c == '"' || c == '\\') {
            dst[n++] = '\\';
            dst[n++] = (char)c;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            dst[n++] = '\\';
            dst[n++] = c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
        } else if (c < 0x20 || c >= 0x7f) {
            dst[n++] = '\\';
            dst[n++] = 'x';
            dst[n++] = hex[c >> 4];
            dst[n++] = hex[c & 15];
        } else {
            dst[n++] = (char)c;
        }
    }
    dst[n] = 0;
}

static void describe(HWND hwnd, char* line, size_t size) {
    char cls[128] = "", title[256] = "", ecls[256], etitle[512], utf8[768] = "", eutf8[3072];
    WCHAR wide[256] = {0};
    RECT r = {0, 0, 0, 0};
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, title, sizeof title);
    if (GetWindowTextW(hwnd, wide, 256) > 0 &&
        !WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, NULL, NULL))
        utf8[0] = 0;
    GetWindowRect(hwnd, &r);
    escape(ecls, sizeof ecls, cls);
    escape(etitle, sizeof etitle, title);
    escape(eutf8, sizeof eutf8, utf8);
    snprintf(line, size, "window hwnd=%lu parent=%lu class=\"%s\" title=\"%s\" rect=%ld,%ld,%ld,%ld style=0x%08lx exstyle=0x%08lx unicode=\"%s\" foreground=%d visible=%d",
             (unsigned long)(ULONG_PTR)hwnd, (unsigned long)(ULONG_PTR)GetAncestor(hwnd, GA_PARENT), ecls, etitle,
             r.left, r.top, r.right, r.bottom, (unsigned long)GetWindowLongA(hwnd, GWL_STYLE),
             (unsigned long)GetWindowLongA(hwnd, GWL_EXSTYLE), eutf8, GetForegroundWindow() == hwnd,
             IsWindowVisible(hwnd) ? 1 : 0);
}

/* Records a window of the child process when it is new or has changed. */
static void note_window(HWND hwnd) {
    DWORD pid = 0;
    char line[4096];
    int i;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != child_pid) return;
    describe(hwnd, line, sizeof line);
    for (i = 0; i < seen_count; i++) {
        if (seen[i].hwnd == hwnd) break;
    }
    if (i == seen_count) {
        if (seen_count == MAX_SEEN) return;
        seen[seen_count++].hwnd = hwnd;
    }
    seen[i].alive = 1;
    if (strcmp(seen[i].line, line) != 0) {
        strcpy(seen[i].line, line);
        fprintf(out, "%s\n", line);
        fflush(out);
    }
}

static BOOL CALLBACK on_child(HWND hwnd, LPARAM lp) {
    (void)lp;
    note_window(hwnd);
    return TRUE;
}

static BOOL CALLBACK on_top(HWND hwnd, LPARAM lp) {
    note_window(hwnd);
    EnumChildWindows(hwnd, on_child, lp);
    return TRUE;
}

static void poll_windows(void) {
    int i;
    for (i = 0; i < seen_count; i++) seen[i].alive = 0;
    EnumWindows(on_top, 0);
    for (i = 0; i < seen_count; i++) {
        if (!seen[i].alive && seen[i].line[0]) {
            fprintf(out, "gone hwnd=%lu\n", (unsigned long)(ULONG_PTR)seen[i].hwnd);
            fflush(out);
            seen[i].line[0] = 0;
        }
    }
}

/* Catches windows that live shorter than one poll. */
static void CALLBACK on_event(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG obj, LONG child, DWORD thread, DWORD time) {
    (void)hook, (void)event, (void)child, (void)thread, (void)time;
    if (hwnd && obj == OBJID_WINDOW) note_window(hwnd);
}

/* Skips one argument of a command line, quoted or not, and the blanks after it. */
static const char* skip_arg(const char* p) {
    int quoted = 0;
    while (*p == ' ' || *p == '\t') p++;
    for (; *p; p++) {
        if (*p == '"') quoted = !quoted;
        else if (!quoted && (*p == ' ' || *p == '\t')) break;
    }
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

int main(int argc, char** argv) {
    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    DWORD timeout, start, code = 0;
    char* cmdline;
    HWINEVENTHOOK hook;

    if (argc < 4) {
        fprintf(stderr, "usage: launch OUTFILE TIMEOUT_MS COMMAND-LINE...\n");
        return 2;
    }
    out = fopen(argv[1], "wb");
    if (!out) return 2;
    timeout = (DWORD)strtoul(argv[2], NULL, 10);
    {
        HDC dc = GetDC(NULL);
        fprintf(out, "desktop width=%d height=%d bpp=%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                GetDeviceCaps(dc, BITSPIXEL));
        ReleaseDC(NULL, dc);
    }
    fprintf(out, "codepage ansi=%u\n", GetACP());
    cmdline = _strdup(skip_arg(skip_arg(skip_arg(GetCommandLineA()))));

    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessA(NULL, cmdline, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
        fprintf(out, "error CreateProcess %lu\n", (unsigned long)GetLastError());
        fclose(out);
        return 2;
    }
    child_pid = pi.dwProcessId;
    fprintf(out, "start pid=%lu\n", (unsigned long)child_pid);
    fflush(out);
    hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_NAMECHANGE, NULL, on_event, child_pid, 0,
                           WINEVENT_OUTOFCONTEXT);

    start = GetTickCount();
    for (;;) {
        MSG msg;
        DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 10, QS_ALLINPUT);
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (r == WAIT_OBJECT_0) break;
        poll_windows();
        if (GetTickCount() - start > timeout) {
            fprintf(out, "timeout\n");
            fflush(out);
            TerminateProcess(pi.hProcess, 259);
            WaitForSingleObject(pi.hProcess, 5000);
            break;
        }
    }
    poll_windows();
    if (hook) UnhookWinEvent(hook);
    GetExitCodeProcess(pi.hProcess, &code);
    fprintf(out, "exit code=%lu\n", (unsigned long)code);
    fclose(out);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}
