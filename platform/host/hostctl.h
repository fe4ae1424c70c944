// Control API of the host stand-in, for tests and tools only (product code never includes it).
//
// The stand-in is a deterministic model of the Win32/DirectX subset the saver calls:
// - Journal: every call appends a line such as "IDirectDraw::SetCooperativeLevel(hwnd#1, 0x13)".
// - Faults: FailCall("Name", result) makes the n-th next call of that name return `result`
//   (once, or from then on with persistent = true). Names are the journal names.
// - Clock: timeGetTime/Sleep run on a virtual clock; At() schedules actions on it, run when
//   Sleep passes their time or when WaitMessage would block. WaitMessage with nothing queued
//   and nothing scheduled aborts the test instead of hanging.
// - Objects: every handle and COM object is counted while alive; LiveObjects() tells how many.
#pragma once

#include "platform/host/win32.h"

#include <functional>
#include <string>
#include <vector>

namespace host {

// Back to a fresh machine: no windows, empty queue, clock at 0, empty journal, no faults,
// default desktop and devices. Objects still alive are forgotten (not freed).
void Reset();

// --- journal ---
const std::vector<std::string>& Journal();
void ClearJournal();
// Lines that start with `prefix`, in order.
std::vector<std::string> JournalWith(const std::string& prefix);
// Index of the first line starting with `prefix` at or after `from`; -1 when none.
int JournalFind(const std::string& prefix, int from = 0);

// --- faults ---
// The nth next call (1 = the very next) of `call` returns `result`; with persistent it and
// every later call do.
void FailCall(const std::string& call, long long result, int nth = 1, bool persistent = false);
void ClearFaults();
// Faults scheduled that have not fired yet (persistent ones count until cleared).
int FaultsPending();

// --- clock ---
void SetTime(DWORD ms);
DWORD Time();
void At(DWORD ms, std::function<void()> action);

// --- objects ---
int LiveObjects();                      // handles and COM objects created by the program
std::vector<std::string> LiveObjectList(); // "Surface#3 (refs 1)" per live object

// --- process ---
// The argument vector the product reads (__argc/__argv); argv[0] is supplied.
void SetCommandLine(const std::vector<std::string>& args);
HINSTANCE Instance(); // the module handle given to WinMain

// --- debugger and message boxes ---
const std::vector<std::string>& DebugOutput(); // every OutputDebugStringA text, bytes as given
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
// Called once per pass of an open message box's modal loop, after pending messages were
// dispatched; returning true closes the box (the user pressed OK). Default: close at once.
void SetMessageBoxHandler(std::function<bool(const MessageBoxRecord&, int pass)> handler);

// --- windows and messages (user32) ---
// Desktop the system metrics and the screen report.
void SetDesktop(int width, int height, int bitsPerPixel);
//
// The window manager model (one GUI thread):
// - CreateWindowExA sends WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE; with WS_VISIBLE then
//   WM_SHOWWINDOW and, for a top-level window, the activation below; the window then needs
//   painting. DefWindowProcA(WM_NCCREATE) sets the title and returns TRUE.
// - Activation of a top-level window: the previous one gets WM_NCACTIVATE(FALSE) and
//   WM_ACTIVATE(WA_INACTIVE); if the process was not active, every top-level window gets
//   WM_ACTIVATEAPP(TRUE); then the new one gets WM_NCACTIVATE(TRUE) and WM_ACTIVATE
//   (HIWORD = minimised). Losing the last active window (hidden, minimised, destroyed, or
//   SwitchAway) sends WM_NCACTIVATE(FALSE), WM_ACTIVATE(WA_INACTIVE) and WM_ACTIVATEAPP(FALSE)
//   to every top-level window, unless another visible top-level window takes over.
// - DestroyWindow: owned windows first; deactivation as above; WM_DESTROY to the window, then
//   to its children; WM_NCDESTROY to the children, then to the window. Handles die then.
// - SetWindowPos/ShowWindow send WM_MOVE (client origin) and WM_SIZE when they change. The
//   frame follows the style only when SetWindowPos resizes or has SWP_FRAMECHANGED.
//   WM_WINDOWPOSCHANGING/CHANGED, WM_NCCALCSIZE, WM_NCPAINT and focus on activation are not
//   modelled. Metrics: border 1, dialog frame 3, sizing frame 4, caption 19 (no menus).
// - Queue order: posted messages, then WM_QUIT (after PostQuitMessage), then input
//   (PostInput), then WM_PAINT for a visible window that needs painting (never removed;
//   validated by BeginPaint, DefWindowProcA or RedrawWindow). A WM_PAINT dispatch that
//   leaves the window invalid aborts: Windows would send it again forever.
// - Due scheduled actions run before the queue is looked at. GetMessageA and WaitMessage run
//   the next scheduled action while nothing can be retrieved, and abort when nothing is
//   scheduled. WaitMessage also returns after an action delivered a message to a window
//   procedure (as a message sent by another thread would).
// - Journal: every window procedure call "WndProc(hwnd#1, 0x0010, 0x0, 0x0)" and every
//   "DefWindowProcA(...)"; handles in arguments appear by name ("hwnd#2"), the
//   CREATESTRUCTA of WM_NCCREATE/WM_CREATE as "cs".
// - MessageBoxA runs a modal loop: pass 0, 1, ...: run due actions, dispatch every queued
//   message (WM_QUIT ends the box and is posted again), ask the handler; while the handler
//   keeps it open the next scheduled action runs. Returns IDOK.
// - Icons: LoadIconA(Instance(), name) finds names added with AddIconResource ("TEST2" is
//   there after Reset); LoadIconA(0, IDI_*) and LoadCursorA(0, IDC_*) give system handles.

// A handle as journal lines name it: "hwnd#1", "hicon#2", "0".
std::string Name(const void* handle);
// A registered class as RegisterClassExA got it (strings copied); false when unknown.
bool GetWindowClass(const std::string& name, WNDCLASSEXA* out);
// Live windows in creation order; only those of one class when a name is given.
std::vector<HWND> ListWindows(const std::string& className = "");
struct WindowInfo {
    std::string className;
    std::string title;
    DWORD style;
    DWORD exStyle;
    RECT rect; // screen coordinates
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
    bool needsPaint;
};
bool GetWindowInfo(HWND hwnd, WindowInfo* out);
// The user at the machine.
void SwitchAway();                    // another application comes to the front
void SwitchBack(bool click = false);  // this one again (WA_CLICKACTIVE with click)
void Minimize(HWND hwnd);             // the minimise button
void Restore(HWND hwnd);              // the taskbar button of a minimised window
// A keyboard or mouse message from the input queue (after posted messages).
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// An icon resource of the module, found by LoadIconA(Instance(), name).
void AddIconResource(const std::string& name);

// --- GDI and DirectDraw ---
// DirectDrawEnumerateA offers these drivers in order; DirectDrawCreate with a null GUID makes
// the one marked primary (or, with none marked, a plain display without 3D). Default: one
// primary "Primary Display Driver" ("display") with DDCAPS_3D and DDSCAPS_TEXTURE.
struct DisplayDriver {
    std::string description;
    std::string name;
    bool primary = false;       // offered with a null GUID
    DWORD caps = 0;             // DDCAPS dwCaps
    DWORD surfaceCaps = 0;      // DDCAPS ddsCaps.dwCaps
    HRESULT createResult = 0;   // what DirectDrawCreate returns for this driver (DD_OK: made)
};
void SetDisplayDrivers(const std::vector<DisplayDriver>& drivers);
std::vector<DisplayDriver> DefaultDisplayDrivers();

// The system palette GetSystemPaletteEntries reports while the screen is 8-bit (256 entries).
// Default: the twenty static colours at 0-9 and 246-255, black between, flags 0.
void SetSystemPalette(const std::vector<PALETTEENTRY>& entries);
std::vector<PALETTEENTRY> DefaultSystemPalette();

// The display mode in force: the desktop's (SetDesktop) until SetDisplayMode changes it.
struct ScreenMode {
    int width;
    int height;
    int bpp;
};
ScreenMode CurrentScreenMode();

// Pixels as native values (8-bit: palette index, 16-bit: 565, 24/32-bit: 0xRRGGBB) with the
// colours they show.
struct Image {
    int width = 0;
    int height = 0;
    int bpp = 0;
    std::vector<uint32_t> pixels;        // row-major, width * height
    std::vector<PALETTEENTRY> palette;   // 8-bit images: the colours in force
    uint32_t Pixel(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
    COLORREF Color(int x, int y) const;
};
// What is on screen now: the front buffer of an exclusive flip chain, the memory of a changed
// display mode, or the desktop (which windowed primaries draw on).
Image ScreenImage();
// A surface's pixels, and a way to set one, without going through Lock (nothing journaled).
Image SurfaceImage(IDirectDrawSurface* surface);
void WriteSurfacePixel(IDirectDrawSurface* surface, int x, int y, uint32_t value);
// "surf#2", "dd#1", ... as the journal names the object; "0" for null.
std::string ObjectName(const void* comObject);

// Another program takes the display: every surface of every DirectDraw object is lost,
// exclusive cooperative levels are refused and surface Restore fails (DDERR_WRONGMODE) until
// GiveBackDisplay.
void TakeDisplay();
void GiveBackDisplay();
// The driver cannot restore lost surfaces at all (Restore fails with DDERR_WRONGMODE), so a
// program has to make new ones.
void SetSurfaceRestoreFails(bool fails);

// BltFast ("IDirectDrawSurface::BltFast(x, y, surf#3, {0, 0, 32, 32}, 0x11)") copies without
// clipping: a source rectangle outside the source or a destination outside the destination is
// refused with DDERR_INVALIDRECT. DDBLTFAST_SRCCOLORKEY leaves out source pixels inside the
// source's DDCKEY_SRCBLT range; a source without a key is copied whole.
//
// One surface loses its memory (as after a driver reset): its calls fail with
// DDERR_SURFACELOST until Restore.
void LoseSurface(IDirectDrawSurface* surface);
// Whether a surface's memory is gone (what IsLost would say), without a journal line or a fault.
bool SurfaceLost(IDirectDrawSurface* surface);
// The palette attached to a surface with SetPalette (the surface holds a reference); null when none.
IDirectDrawPalette* SurfacePalette(IDirectDrawSurface* surface);
// The source colour key set with SetColorKey(DDCKEY_SRCBLT); false when none is set.
bool SurfaceSourceKey(IDirectDrawSurface* surface, DDCOLORKEY* key);

// Misuse is journaled as a line starting "host: ", e.g. a surface used after the DirectDraw
// object that made it was released (the call then fails with DDERR_SURFACELOST).
//
// Journal lines name the method, not the object it is called on; arguments that are objects
// appear by name and records in braces: "IDirectDraw::CreateSurface({flags 0x21, caps 0x218,
// backbuffers 1})", "IDirectDrawSurface::Blt({0, 0, 800, 600}, surf#2, 0, 0x1000000, 0)",
// a colour fill's record as "{fill 0x1f}", GetCaps as the dwSize of each record given
// ("IDirectDraw::GetCaps(380, 0)"). A mode change (SetDisplayMode, RestoreDisplayMode, the
// release of the object that changed it) loses every surface, as on real hardware.

// Bitmaps:
// - LoadImageA(Instance(), name, IMAGE_BITMAP, 0, 0, flags) and LoadBitmapA find the module's
//   bitmap resources by name (any case; "#5" for MAKEINTRESOURCEA(5)). After Reset the module
//   holds "TEST1", read from resources/test1.bmp. With LR_LOADFROMFILE LoadImageA reads a BMP
//   file instead. A missing or malformed picture gives null.
// - LR_CREATEDIBSECTION keeps the picture's depth and colour table (GetDIBColorTable, bmBits
//   as bottom-up rows refreshed by each GetObjectA). Without it, and from LoadBitmapA, the
//   bitmap has the picture's depth but no colour table. CreateDIBitmap gives a bitmap in the
//   format of the DC's pixels (the desktop's depth for no DC or a paint DC); at 8 bits it
//   holds indices into that DC's colours.
// - A memory DC (CreateCompatibleDC) starts with a stock 1x1 monochrome bitmap; a bitmap is
//   selected into one memory DC at a time.
// - BitBlt/StretchBlt (SRCCOPY only; StretchBlt nearest-neighbour) copy between DCs with pixel
//   memory: raw values between equal formats, else through COLORREF (the nearest palette
//   entry at 8 bits); clipped to both buffers and the destination's clip rectangle. Onto a DC
//   without pixels (a paint DC) they are journaled only.
// - Misuse is journaled as a line starting "host: " (DeleteDC of a DC it did not make, DIB rows
//   that reach past biSizeImage: those rows are not read and stay black).
// A bitmap resource of the module: a BMP file or a packed DIB, parsed at each load.
void AddBitmapResource(const std::string& name, const std::vector<uint8_t>& data);
void RemoveBitmapResource(const std::string& name);

// --- input and joysticks ---
// Keys and mouse buttons by virtual-key code (VK_LBUTTON 1, VK_RBUTTON 2, VK_MBUTTON 4), all
// up after Reset. GetAsyncKeyState reports 0x8000 while a key is down, plus bit 0 when it went
// down since the previous GetAsyncKeyState call for that key.
void SetKey(int vk, bool down);
// Down and up again before the next GetAsyncKeyState: only bit 0 tells of it.
void TapKey(int vk);
// Moves the cursor as the user would, in screen coordinates. Like Windows it stays on the
// desktop and inside the ClipCursor rectangle (right and bottom edges excluded). It starts at
// the centre of the default desktop.
void MoveCursor(int x, int y);
POINT CursorPosition();
// The ClipCursor rectangle in force (as clipped to the desktop); false while the cursor is free.
bool CursorClip(RECT* rect);
// What joyGetNumDevs reports: the ids the joystick driver serves (default 16; 0: no driver).
void SetJoystickDriver(UINT devices);
// A joystick plugged in or pulled out at `id`. Unplugged ids answer joyGetDevCapsA with
// JOYERR_PARMS and the position calls with JOYERR_UNPLUGGED. A joystick starts centred
// (0x7FFF on every axis) with no button down.
void PlugJoystick(UINT id, bool plugged);
// Axis readings, 0..65535 from left/top to right/bottom.
void SetJoystickPosition(UINT id, DWORD x, DWORD y);
// Buttons down, bit 0 for button 1.
void SetJoystickButtons(UINT id, DWORD buttons);

} // namespace host
