// Window procedures and window making for tests that need windows of their own.
#pragma once

#include "platform/host/hostctl.h"

namespace testing_support {

// Leaves every message to DefWindowProcA.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Validates WM_PAINT itself with BeginPaint/EndPaint, as the saver's procedures do, so no
// paint stays queued; the rest to DefWindowProcA.
LRESULT CALLBACK PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// RegisterClassExA of a class of this module with only the procedure and the name set.
ATOM RegisterWindowClass(const char* name, WNDPROC proc);

// A top-level window of class `name`, the class registered first (a second registration
// fails, which is fine: the class is there). Null when CreateWindowExA fails.
HWND MakeWindow(const char* name, WNDPROC proc, const char* title, DWORD style, int x, int y,
                int width, int height);

} // namespace testing_support
