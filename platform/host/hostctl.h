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

// Misuse is journaled as a line starting "host: ", e.g. a surface used after the DirectDraw
// object that made it was released (the call then fails with DDERR_SURFACELOST).

// --- input and joysticks ---

} // namespace host
