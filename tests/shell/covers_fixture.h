// Shared set-up of the tests of the covers over the other monitors: whole runs of WinMain beside
// a layout of monitors, and what the covers show and how they behave.
#pragma once

#include "app/shell.h"
#include "tests/display/display_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace display_test {

inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

inline std::vector<std::string> RectTexts(const std::vector<RECT>& rects) {
    std::vector<std::string> out;
    for (const RECT& r : rects)
        out.push_back(RectText(r));
    return out;
}

inline std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class CoversTest : public DisplayTest {
  protected:
    // WinMain with /s on a 1024x768x16 desktop beside `others`; each step of the script runs at
    // its time while frames run, and Escape ends the run at `end` if it still runs then.
    typedef std::vector<std::pair<DWORD, std::function<void()>>> Script;
    int RunSaver(host::Platform platform, const std::vector<RECT>& others, const Script& script,
                 DWORD end = 3000) {
        TerminateDisplay();
        ResetProductState();
        host::Reset();
        host::SetPlatform(platform);
        host::SetDesktop(1024, 768, 16);
        host::SetOtherMonitors(others);
        host::SetCommandLine({"/s"});
        for (const auto& step : script)
            host::At(step.first, step.second);
        endedByEscape = false;
        host::At(end, [this] {
            if (!IsWindow(AppState.hWnd)) return;
            endedByEscape = true;
            host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        return WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    }

    // The rectangles of the covers that show, sorted.
    static std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (HWND h : host::ListWindows(kCoverClassName)) {
            host::WindowInfo info;
            if (host::GetWindowInfo(h, &info) && (info.style & WS_VISIBLE))
                out.push_back(RectText(info.rect));
        }
        return Sorted(out);
    }

    // Not deactivated before the close (the window is, as it is destroyed).
    static void ExpectNeverDeactivated() {
        int deactivated = host::JournalFind("WndProc(hwnd#1, 0x0006, 0x0");
        int closed = host::JournalFind("WndProc(hwnd#1, 0x0010");
        EXPECT_GT(deactivated, closed) << "deactivated before the close";
    }

    // The cover of that journal name heard of no activation and no focus in the whole run.
    static void ExpectNeverActiveOrFocused(const std::string& cover) {
        ASSERT_FALSE(cover.empty());
        EXPECT_EQ(host::JournalFind("WndProc(" + cover + ", 0x0006"), -1) << "WM_ACTIVATE";
        EXPECT_EQ(host::JournalFind("WndProc(" + cover + ", 0x0007"), -1) << "WM_SETFOCUS";
    }

    // Borderless, topmost, owned by the main window, out of the task bar, of their own class;
    // and neither active nor holding the focus.
    static void ExpectManners() {
        for (HWND h : host::ListWindows(kCoverClassName)) {
            host::WindowInfo info;
            ASSERT_TRUE(host::GetWindowInfo(h, &info));
            EXPECT_EQ(info.style & ~(DWORD)WS_VISIBLE, (DWORD)WS_POPUP);
            EXPECT_EQ(info.exStyle, (DWORD)(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE));
            EXPECT_EQ(GetParent(h), AppState.hWnd) << "owned by the main window";
        }
        EXPECT_EQ(GetActiveWindow(), AppState.hWnd);
        EXPECT_EQ(host::ForegroundWindow(), AppState.hWnd);
        HWND focus = host::FocusWindow();
        for (HWND h : host::ListWindows(kCoverClassName))
            EXPECT_NE(focus, h) << "a cover has the focus";
        EXPECT_EQ(FindWindowA(kWindowClassName, nullptr), AppState.hWnd);
    }

    // The messages queued for the covers, dispatched now (the main window's wait for the frame).
    static void DispatchCoverInput() {
        for (HWND cover : host::ListWindows(kCoverClassName)) {
            MSG m;
            while (PeekMessageA(&m, cover, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
    }

    bool endedByEscape = false;
};

} // namespace display_test
