#include "tests/support/windows.h"

namespace testing_support {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

ATOM RegisterWindowClass(const char* name, WNDPROC proc) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = host::Instance();
    wc.lpszClassName = name;
    return RegisterClassExA(&wc);
}

HWND MakeWindow(const char* name, WNDPROC proc, const char* title, DWORD style, int x, int y,
                int width, int height) {
    RegisterWindowClass(name, proc);
    return CreateWindowExA(0, name, title, style, x, y, width, height, nullptr, nullptr,
                           host::Instance(), nullptr);
}

} // namespace testing_support
