// Entry point: the start-up sequence, the fixed-interval frame loop and one frame's pump.
#include "app/fliptrace.h"
#include "app/framework.h"
#include "app/shell.h"
#include "app/timerperiod.h"
#include "d3d/cd3d.h"
#include "display/cddraw.h"
#include "images/images.h"
#include "input/input.h"
#include "scene/scene.h"
#include "sound/cdsound.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    InitFramework();
    if (!CreateMainWindow(instance)) return 0;
    TimerPeriod timer; // 1 ms from here to every return: even frames on current Windows
    if (!g_DDraw.Init()) return 0;
    if (AppState.use3D && !g_D3D.Init()) return 0;
    if (!g_DSound.Init()) return 0; // the last device
    InitApplication();
    ShowCovers(); // the mode is set: the other monitors lie where it put them
    InitScene();
    RunFrameLoop();
    return 0;
}

void InitApplication() {
    CreateWorkBuffer();
    // A rebuild of the display must not leave slots holding surfaces of the old object.
    AddSurfaceOwner(ReleaseSlotsBeforeRebuild, ReloadAllSlots);
    DetectJoysticks();
    SetFrameInterval(50);
    SetQuitKey(VK_ESCAPE);
    g_DDraw.ClearBackBuffer(0); // black
    SetFrameProc(SceneFrame);
    // A mouse position seen before the mode change is in the centred window's client
    // coordinates; compared with one after the window moved, a resting mouse would look moved.
    // Those still queued (Wine queues one as the window shows under the pointer) go too.
    MSG stale;
    while (PeekMessageA(&stale, AppState.hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
    firstMouseX = 0;
    firstMouseY = 0;
    AppState.active = 1;
}

// Frame k is due k intervals after the start. Behind by less than four intervals, the
// missed frames run back to back; further behind, they are dropped. All times are unsigned
// 32-bit, so the millisecond count may wrap.
void RunFrameLoop() {
    DWORD next = timeGetTime(); // when the last frame was due
    for (;;) {
        DWORD now = timeGetTime();
        DWORD interval = (DWORD)AppState.frameInterval;
        if (now - next < interval) {
            Sleep(next + interval - now);
            continue;
        }
        if (!RunFrame()) return;
        if (now - next < 4 * interval)
            next += interval;
        else
            next = now - interval;
    }
}

int RunFrame() {
    MSG msg;
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Full screen: the releases of Alt+Esc and Alt+Tab are swallowed here.
            if (msg.message == WM_SYSKEYUP && (g_DDraw.coopFlags & DDSCL_FULLSCREEN) &&
                (msg.wParam == VK_ESCAPE || msg.wParam == VK_TAB))
                continue;
            if (msg.message == WM_QUIT) return 0;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (AppState.active) break;
        WaitMessage(); // inactive: no frames until a message makes us active again
    }
    if (AppState.joystickPollOn) {
        PollJoystick(0);
        PollJoystick(1);
    }
    if (AppState.cursorPollOn) PollCursor();
    if (AppState.frameProc) AppState.frameProc();
    if (!g_DDraw.paused && !AppState.movieShown) {
        g_DDraw.Present();
        TraceFlip(); // benchmark builds only
    }
    return 1;
}
