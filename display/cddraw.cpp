// The display object: construction and destruction, DirectDraw creation with a preference
// for a 3D-capable driver, the choice and application of the display mode, the clip rectangle.
#include "display/cddraw.h"

#include "app/diag.h"
#include "app/framework.h"
#include "app/settings.h"

#include <cstring>

static_assert(sizeof(DDCAPS) == 380, "the DirectX 6 capability record");
static_assert(sizeof(void*) != 4 || sizeof(CDDraw) == 22 * 4, "every field 32 bits wide");

CDDraw::CDDraw()
    : dd(nullptr), primary(nullptr), back(nullptr), clipper(nullptr), palette(nullptr),
      clipRegion(nullptr), bufferCount(0), coopFlags(0), coopWindowed(DDSCL_NORMAL),
      coopFullScreen(DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_FULLSCREEN), ready(0),
      modeLocked(0), paused(0), waitVBlank(0), width(0), height(0), bpp(0), clipLeft(0),
      clipRight(0), clipTop(0), clipBottom(0), rop2(R2_COPYPEN) {}

CDDraw::~CDDraw() {
    // Palette realisation builds a palette at any depth, so release one whenever it is held.
    ReleasePalette();
    ReleaseSurfaces();
    ReleaseDirectDraw();
}

int CDDraw::Init() {
    DirectDrawEnumerateA(DDEnumCallback, this);
    if (!dd) {
        if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK) {
            ShowMessage("DirectDrawの作成に失敗しました");
            return 0;
        }
        DebugLog("標準のデバイスを使用します\n");
    }
    ChooseMode();
    if (!ApplyMode()) return 0;
    if (bpp == 8) BuildPalette(nullptr);
    if (!CheckCaps()) return 0;
    return 1;
}

// Keeps the first driver that can render 3D into textures; releases the others.
BOOL WINAPI DDEnumCallback(GUID* guid, LPSTR description, LPSTR, LPVOID context) {
    CDDraw* self = static_cast<CDDraw*>(context);
    if (FAILED(DirectDrawCreate(guid, &self->dd, nullptr))) return 1;
    DDCAPS caps;
    memset(&caps, 0, sizeof caps);
    caps.dwSize = sizeof caps;
    self->dd->GetCaps(&caps, nullptr);
    if ((caps.dwCaps & DDCAPS_3D) && (caps.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) {
        AppState.ddDeviceChosen = 1;
        DebugLog("[%s]を使用します\n", description);
        return 0;
    }
    self->dd->Release();
    self->dd = nullptr;
    return 1;
}

void CDDraw::ChooseMode() {
    if (Settings::UseModeX) {
        DebugLog("MODEXで起動します\n");
        width = 320;
        height = 240;
        bpp = 8;
        coopFlags = DDSCL_ALLOWMODEX | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
        bufferCount = 2;
        modeLocked = 1;
        SetClipRect(0, 0, 320, 240);
        return;
    }
    width = 640;
    height = 480;
    bpp = 16;
    bufferCount = 2;
    coopFlags = Settings::StartFullScreen ? coopFullScreen : coopWindowed;

    HDC screen = GetDC(nullptr);
    int planes = GetDeviceCaps(screen, PLANES);
    int depth = planes * GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    DebugLog("現在のディスプレイモードは%dbitカラーです\n", depth);

    if (depth != 16) {
        // Forced 16 bits, or 3D on an 8-bit desktop: full-screen at 16 bits, mode locked.
        if (Settings::Force16Bit || (depth == 8 && Settings::RenderQuality3D >= 0)) {
            bpp = 16;
            coopFlags = coopFullScreen;
            modeLocked = 1;
        } else {
            bpp = depth;
        }
    }
    DebugLog("%dbitカラーで起動します\n", bpp);
    SetClipRect(0, 0, width, height);
}

int CDDraw::ApplyMode() {
    if (!dd) {
        ShowMessage("DirectDrawが存在しないため設定できません");
        return 0;
    }
    if (dd->SetCooperativeLevel(AppState.hWnd, coopFlags) != DD_OK) {
        ShowMessage("強調レベルの設定に失敗しました");
        return 0;
    }
    if (coopFlags & DDSCL_EXCLUSIVE) {
        SetWindowLongA(AppState.hWnd, GWL_STYLE, (LONG)(WS_POPUP | WS_VISIBLE));
        if (dd->SetDisplayMode((DWORD)width, (DWORD)height, (DWORD)bpp) != DD_OK) {
            ShowMessage("ディスプレイモードが変更できません");
            return 0;
        }
    } else {
        SetWindowLongA(AppState.hWnd, GWL_STYLE,
                       (LONG)(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
        FitWindow();
    }
    if (!CreateSurfaces()) return 0;
    ready = 1;
    return 1;
}

// Sizes the window so that its client area is the windowed size, and centres it on the screen.
void CDDraw::FitWindow() {
    int clientWidth = width;
    int clientHeight = height;
    if (Settings::WindowWidth != 0 && Settings::WindowHeight != 0) {
        clientWidth = Settings::WindowWidth;
        clientHeight = Settings::WindowHeight;
    }
    HWND wnd = AppState.hWnd;
    RECT outer = {0, 0, clientWidth, clientHeight};
    DWORD style = (DWORD)GetWindowLongA(wnd, GWL_STYLE);
    BOOL hasMenu = GetMenu(wnd) ? TRUE : FALSE;
    DWORD exStyle = (DWORD)GetWindowLongA(wnd, GWL_EXSTYLE);
    AdjustWindowRectEx(&outer, style, hasMenu, exStyle);
    int outerWidth = outer.right - outer.left;
    int outerHeight = outer.bottom - outer.top;

    SetWindowPos(wnd, nullptr, 0, 0, outerWidth, outerHeight,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    SetWindowPos(wnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(wnd, nullptr, (screenWidth - outerWidth) / 2, (screenHeight - outerHeight) / 2, 0,
                 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

void CDDraw::SetClipRect(int left, int top, int right, int bottom) {
    if (clipRegion) {
        DeleteObject(clipRegion);
        clipRegion = nullptr;
    }
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        clipLeft = 0;
        clipTop = 0;
        clipRight = width;
        clipBottom = height;
        return;
    }
    clipLeft = left;
    clipTop = top;
    clipRight = right;
    clipBottom = bottom;
    clipRegion = CreateRectRgn(left, top, right, bottom);
}

void CDDraw::ReleaseDirectDraw() {
    if (dd) {
        dd->Release();
        dd = nullptr;
    }
}
