// The framework state record and the calls an application configures the driver with.
#include "app/framework.h"
#include "app/settings.h"

#include <cstdlib>

AppStateData AppState;

void InitFramework() {
    AppState = AppStateData{};
    if (Settings::RenderQuality3D >= 0) AppState.use3D = 1;
}

void SetFrameInterval(int ms) {
    if (ms < 0) ms = 0;
    if (ms > 500) ms = 500;
    AppState.frameInterval = ms;
}

int SetFrameProc(FrameProc proc) {
    if (!proc) return 0;
    AppState.frameProc = proc;
    return 1;
}

int SetQuitKey(int vk) {
    if (vk < 0 || vk > 256) return 0;
    AppState.quitKey = (WORD)vk;
    return 1;
}

void RequestClose() {
    AppState.closing = 1;
    SendMessageA(AppState.hWnd, WM_CLOSE, 0, 0);
}

int RandomUpTo(unsigned int n) {
    // A 32-bit product, as the original arithmetic; r = 32767 gives n + 1.
    unsigned int r = (unsigned int)rand();
    return (int)((r * (n + 1u)) / 32767u);
}
