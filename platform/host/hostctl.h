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
// - Seams: a live program swaps the clock (clock.h), the source of input and waiting
//   (events.h) and where the screen goes (presenter.h); Reset puts the deterministic ones back.
#pragma once

#include "platform/host/win32.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Back to a fresh machine: no windows, empty queue, clock at 0, empty journal, no faults,
// default desktop and devices. Objects still alive are forgotten (not freed).
void Reset();

// --- journal ---
// A copy, taken under the stand-in's lock: threads may be adding lines meanwhile.
std::vector<std::string> Journal();
void ClearJournal();
// Lines made on the thread CreateThread named "thread#<serial>", without that name, in order.
// Lines of the main thread carry no name.
std::vector<std::string> ThreadJournal(unsigned serial);
// Every journal line is also written to `out` as it is made (null: not any more). For checks
// that outlive the process's last test, such as static termination.
void EchoJournal(FILE* out);
// A line of the test's own (a fake's call, say) in the journal, in order with the rest.
void Note(const std::string& line);
// Off: calls are no longer recorded (benchmarks); Reset turns it on again.
void SetJournaling(bool on);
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
// The virtual clock, to the millisecond. Scheduled actions and the messages they send come at
// their own times; what the main thread's Sleep and timeGetTime see of it follows the timer
// below.
void SetTime(DWORD ms);
DWORD Time();
void At(DWORD ms, std::function<void()> action);

// --- the multimedia timer (Windows 10 version 2004 and later: a period per process) ---
// - Unless the process has a 1 ms period in force (a timeBeginPeriod(1) not yet matched by
//   timeEndPeriod(1)), the timer ticks every 15.625 ms: tick k at k * 15.625 ms into the
//   32-bit count, on the millisecond below (0, 15, 31, 46, 62, ...; the grid starts again where
//   the count wraps). The main thread's Sleep(ms) then ends at the first tick at or after
//   now + ms (Sleep(0) at once), and timeGetTime reads the time of the last tick. A finest period
//   p of 2..15 ms in force makes the ticks p ms apart; with 1 ms both follow the clock exactly.
// - Platform::Wine: Wine sleeps and counts to the millisecond whatever the period.
// - timeGetDevCaps gives the periods timeBeginPeriod and timeEndPeriod accept: 1..1000000 on
//   Windows (what Windows 10 reports), 1..65535 on Wine (what Wine 8 answers); a null record or
//   a size below sizeof(TIMECAPS) gets TIMERR_NOCANDO, and so does a period outside them.
// - timeEndPeriod of a period with no timeBeginPeriod left to match is misuse (a "host: " line;
//   it returns TIMERR_NOERROR, as Wine does).
// - Journal: "timeGetDevCaps(caps, 8)", "timeBeginPeriod(1)", "timeEndPeriod(1)"; each call can
//   be made to fail under its name. timeGetTime is not journaled.
// - Threads that CreateThread started sleep on the sound device clock, which knows no ticks.
// Other periods than the platform's for timeGetDevCaps to report (a test of the clamp).
void SetTimerCaps(UINT periodMin, UINT periodMax);
// The periods begun and not yet ended, finest first, one entry per timeBeginPeriod.
std::vector<UINT> TimerPeriods();

// --- objects ---
int LiveObjects();                         // handles and COM objects created by the program
std::vector<std::string> LiveObjectList(); // "Surface#3 (refs 1)" per live object

// --- process ---
// The argument vector the product reads (__argc/__argv); argv[0] is supplied.
void SetCommandLine(const std::vector<std::string>& args);
HINSTANCE Instance(); // the module handle given to WinMain

// --- debugger and message boxes ---
const std::vector<std::string>& DebugOutput(); // every OutputDebugStringA text, bytes as given
// Each OutputDebugStringA text is also handed to `handler` as it is made (empty: no more).
void SetDebugOutputHandler(std::function<void(const std::string&)> handler);
// A box as the program asked for it and as the user reads it.
struct MessageBoxRecord {
    HWND owner;
    // The texts as CP932 bytes: MessageBoxA's as given, MessageBoxW's converted back (a
    // character CP932 lacks as '?'), so a test compares them with the program's texts whichever
    // call showed them.
    std::string text;
    std::string caption;
    UINT type;
    std::string function; // "MessageBoxA" or "MessageBoxW"
    // What the box shows, in UTF-8: MessageBoxW's text, or MessageBoxA's bytes read in the
    // system's ANSI code page (SetAnsiCodePage).
    std::string shownText;
    std::string shownCaption;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
// Called once per pass of an open message box's modal loop, after pending messages were
// dispatched; returning true closes the box (the user pressed OK). Default: close at once.
void SetMessageBoxHandler(std::function<bool(const MessageBoxRecord&, int pass)> handler);

// --- texts and code pages ---
// The system's ANSI code page, in which the ANSI calls read their texts: 932 (a Japanese
// Windows, the default after Reset) or 1252 (an English or Western European one). It changes
// only what a box shows (MessageBoxRecord::shownText), never the bytes recorded.
// MultiByteToWideChar converts from code page 932 alone (the saver's texts), whatever this is:
// - MultiByteToWideChar(932, flags, text, bytes, wide, units): `bytes` -1 converts the text and
//   its terminating zero; MB_ERR_INVALID_CHARS makes invalid CP932 fail (0); without it invalid
//   input is not modelled. `units` 0 asks for the size needed; a buffer too small gets what fits
//   and 0. Journal: "MultiByteToWideChar(932, 0x8, \"text\", -1, wide, 256)" (the text
//   as given); it can be made to fail under its name (0: a Windows without code page 932).
// - MessageBoxW records its texts in UTF-8 (and as CP932, see MessageBoxRecord); journal
//   "MessageBoxW(hwnd#1, L\"text\", L\"caption\", 0x1030)" in UTF-8; otherwise as MessageBoxA.
void SetAnsiCodePage(UINT codePage);
// CP932 bytes as UTF-8 (a text that does not convert is kept as it is).
std::string Utf8FromCp932(const std::string& cp932);
// UTF-8 as CP932 bytes; false when CP932 cannot hold the text.
bool Cp932FromUtf8(const std::string& utf8, std::string* cp932);

// --- windows and messages (user32) ---
// Desktop the system metrics and the screen report. GetDeviceCaps of a screen or window DC
// gives PLANES = planes and BITSPIXEL = bitsPerPixel / planes: a planar display's depth is
// their product (bitsPerPixel must be a multiple of planes).
void SetDesktop(int width, int height, int bitsPerPixel, int planes = 1);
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
// - GetMessageA returns -1 only as a fault: FailCall("GetMessageA", -1).
// - Due scheduled actions run before the queue is looked at. GetMessageA and WaitMessage run
//   the next scheduled action while nothing can be retrieved, and abort when nothing is
//   scheduled. WaitMessage also returns after an action delivered a message to a window
//   procedure (as a message sent by another thread would).
// - Journal: every window procedure call "WndProc(hwnd#1, 0x0010, 0x0, 0x0)" and every
//   "DefWindowProcA(...)"; handles in arguments appear by name ("hwnd#2"), the
//   CREATESTRUCTA of WM_NCCREATE/WM_CREATE as "cs".
// - MessageBoxA and MessageBoxW take activation from the owner while the box is open, when the
//   owner is the active window (WM_NCACTIVATE(FALSE), WM_ACTIVATE(WA_INACTIVE); the application
//   stays active), and activate the owner again as it closes. It runs a modal loop: pass 0, 1, ...:
//   run due actions, dispatch every queued message (WM_QUIT ends the box and is posted again), ask
//   the handler; while the handler keeps it open the next scheduled action runs. Returns IDOK.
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
void SwitchAway();                   // another application comes to the front
void SwitchBack(bool click = false); // this one again (WA_CLICKACTIVE with click)
void Minimize(HWND hwnd);            // the minimise button
void Restore(HWND hwnd);             // the taskbar button of a minimised window
// Another process's top-level window (an earlier instance of the saver, another program's
// prompt): FindWindowA finds it among this process's windows; its procedure runs in that
// process, so no message of this one reaches it (a call that would deliver one aborts, not
// modelled), DestroyWindow refuses it, and LiveObjects leaves it out. What this process may do
// to it:
// - GetWindowThreadProcessId gives its process and thread.
// - SetForegroundWindow makes it the foreground window, unless the foreground is locked for
//   this process (then FALSE, nothing changes): this process's active window loses the
//   activation. A minimised window stays minimised; restoring it is its own process's part.
// - ShowWindowAsync(SW_RESTORE) is posted to its thread, which restores it (back to `rect`);
//   the restore activates it, which takes the foreground only when AllowSetForegroundWindow
//   named its process (or ASFW_ANY) and that grant is still the latest.
// - AllowSetForegroundWindow fails while the foreground is locked for this process, and for a
//   process id no window belongs to.
struct OtherWindow {
    std::string className;
    std::string title;
    DWORD style = WS_POPUP | WS_VISIBLE;
    RECT rect = {0, 0, 640, 480}; // where it is, or where a restore puts it when minimised
    bool minimized = false;
    bool foreground = false; // the foreground window from the start
    DWORD process = 0x2000;
    DWORD thread = 0x2004;
};
HWND AddOtherProcessWindow(const OtherWindow& window);
// The foreground window: another process's that was put there, else this process's active
// window while the application holds the foreground; null when none of them.
HWND ForegroundWindow();
// Whether the system refuses this process the foreground (the user is working in another
// program that has it, and this process was not given it). Off after Reset: a program the
// system has just started may set the foreground window.
void SetForegroundLocked(bool locked);
// A keyboard or mouse message from the input queue (after posted messages).
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// An icon resource of the module, found by LoadIconA(Instance(), name).
void AddIconResource(const std::string& name);
// The window with the keyboard focus (null when none), without a journal line. The focus moves
// with SetFocus; DefWindowProcA(WM_ACTIVATE) gives it to a window being activated that is not
// minimised, as Windows documents; it goes when the application loses the activation, when a
// message box opens over its owner, and when another window is activated and does not take it.
// SetFocus and the focus change send WM_KILLFOCUS to the window losing it and WM_SETFOCUS to the
// one getting it.
HWND FocusWindow();
//
// Z-order and activation, as Windows documents them:
// - Top-level windows are ordered front to back with those of WS_EX_TOPMOST (CreateWindowExA, or
//   SetWindowPos with HWND_TOPMOST) in front of all others; FindWindowA and the pointer below take
//   the front-most.
// - An owned window (a top-level window created with another as its parent) is destroyed before
//   its owner. When the owner is minimised, each visible owned window gets
//   WM_SHOWWINDOW(FALSE, SW_PARENTCLOSING), and DefWindowProcA hides it; when the owner is
//   restored, those get WM_SHOWWINDOW(TRUE, SW_PARENTOPENING) and DefWindowProcA shows them again,
//   without activating them. A window shown or hidden by the program meanwhile is left as it is.
// - A window of WS_EX_NOACTIVATE is not activated by a click, nor when the active window is
//   hidden, minimised or destroyed, nor when the application comes back (SwitchBack).
//
// The mouse as the user moves and clicks it, at the cursor (see MoveCursor): the messages go
// to the front-most visible window under it (this process's; the child under it, if any), in
// that window's client coordinates, through the input queue. No WM_NCHITTEST or WM_SETCURSOR is
// sent. wParam holds the MK_ flags of the buttons and keys down, as PressButton's.
// - PointerTo: the cursor moves there (kept on the monitors), and the window under it gets
//   WM_MOUSEMOVE.
// - Click: one button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1 or VK_XBUTTON2) goes down
//   and up again quickly (as TapKey: only bit 0 of GetAsyncKeyState tells of it). When the window's
//   top-level window is not the active one, the window first gets WM_MOUSEACTIVATE (wParam that
//   top-level window, lParam HTCLIENT and the button-down message; DefWindowProcA asks a child's
//   parent, else answers MA_ACTIVATE). Unless it answers MA_NOACTIVATE or MA_NOACTIVATEANDEAT, or
//   the top-level window has WS_EX_NOACTIVATE, the application takes the foreground and that
//   window is activated (WA_CLICKACTIVE). Then the button's down and up messages are queued
//   (wParam as PressButton's: the button counted down, then up), unless the answer was one of the
//   two that eat the click. A click over another program's window is not modelled.
void PointerTo(int x, int y);
void Click(int button);

// --- GDI and DirectDraw ---
// DirectDrawEnumerateA offers these drivers in order; DirectDrawCreate with a null GUID makes
// the one marked primary (or, with none marked, a plain display without 3D). Default: one
// primary "Primary Display Driver" ("display") with DDCAPS_3D and DDSCAPS_TEXTURE.
struct DisplayDriver {
    std::string description;
    std::string name;
    bool primary = false;        // offered with a null GUID
    DWORD caps = 0;              // DDCAPS dwCaps
    DWORD surfaceCaps = 0;       // DDCAPS ddsCaps.dwCaps
    HRESULT createResult = 0;    // what DirectDrawCreate returns for this driver (DD_OK: made)
    DWORD vidMemFree = 0x800000; // DDCAPS dwVidMemFree
    bool direct3D = true;        // QueryInterface for IID_IDirect3D2 gives one (else E_NOINTERFACE)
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

// Monitors. The primary is at (0, 0) and shows the mode in force (the desktop's, SetDesktop, until
// a program changes it). The others are given as they lie while the primary shows the desktop's
// mode (set them after SetDesktop; none after Reset; they may not overlap). Setting them sends
// WM_DISPLAYCHANGE to the program's windows, as plugging in, pulling out or moving a monitor does.
// A change of the primary's mode moves each monitor right of it (its left edge at or past the
// primary's right edge) along x by the change in width, and each one below it along y by the change
// in height, so that they stay adjacent, as Windows and Wine move them (Wine moves a monitor at x
// 1024 to x 640 when the primary goes from 1024 to 640 pixels); those left of or above it stay.
// Each change of the mode in force (SetDisplayMode, its undoing, another program's, DirectDraw's as
// the application loses and regains the foreground) then sends WM_DISPLAYCHANGE (wParam the depth,
// lParam the primary's width and height) to every top-level window of the program.
// - GetSystemMetrics: SM_CMONITORS; SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, SM_CXVIRTUALSCREEN and
//   SM_CYVIRTUALSCREEN give the rectangle around every monitor; SM_CXSCREEN and SM_CYSCREEN the
//   primary's size.
// - EnumDisplayMonitors(0, 0, proc, data) calls proc for each monitor, the primary first, with its
//   handle ("hmonitor#1"), no DC and its rectangle; proc answering FALSE stops it, and it then
//   returns FALSE. A DC or a clip rectangle is not modelled.
// - GetMonitorInfoA with cbSize sizeof(MONITORINFO) gives rcMonitor, rcWork (no task bar: the same)
//   and MONITORINFOF_PRIMARY for the primary; FALSE for another size or a handle that names no
//   monitor (a handle of an earlier layout names none). MONITORINFOEXA is not modelled.
// - The cursor stays on the monitors.
// Journal: "EnumDisplayMonitors(0, 0)", "GetMonitorInfoA(hmonitor#2, 40)"; both can be made to
// fail (FALSE, nothing written, no procedure called).
void SetOtherMonitors(const std::vector<RECT>& monitors);
// Every monitor's rectangle as it lies now, the primary first.
std::vector<RECT> MonitorRects();

// Pixels as native values (8-bit: palette index, 16-bit: 565, 24/32-bit: 0xRRGGBB) with the
// colours they show.
struct Image {
    int width = 0;
    int height = 0;
    int bpp = 0;
    std::vector<uint32_t> pixels;      // row-major, width * height
    std::vector<PALETTEENTRY> palette; // 8-bit images: the colours in force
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
// The DirectDraw object that has the exclusive level now ("dd#2"); "0" when none has it.
std::string ExclusiveObject();

// Exclusive full-screen mode (a DirectDraw object with DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN and
// its focus window, the hwnd it was given):
// - SetDisplayMode moves and sizes the focus window to cover the new screen (WM_MOVE, WM_SIZE)
//   and GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) report the mode in force. A mode change loses
//   the display memory of every surface; system-memory surfaces (DDSCAPS_SYSTEMMEMORY) keep it.
// - When the application loses the foreground, as WM_ACTIVATEAPP(FALSE) reaches the focus
//   window, DirectDraw puts the desktop's mode back, the display-memory surfaces are lost and
//   the window is minimised (WM_MOVE, WM_SIZE(SIZE_MINIMIZED)). Wine first sizes the window to
//   the desktop (WM_SIZE(SIZE_RESTORED) while the surfaces still answer IsLost with DD_OK), and
//   that size is what a later restore gives back; Windows leaves its size alone.
// - When the application is activated again, as WM_ACTIVATEAPP(TRUE) reaches the focus window
//   (before WM_NCACTIVATE and WM_ACTIVATE), DirectDraw sets the program's mode again; the
//   surfaces stay lost until restored. Windows also restores the window (WM_MOVE,
//   WM_SIZE(SIZE_RESTORED), so WM_ACTIVATE finds it restored); Wine leaves it minimised, so
//   WM_ACTIVATE carries 1 in its high word.
//
// Platforms: where Windows (as documented) and Wine (as observed) differ, the stand-in answers
// as the one chosen; Windows after Reset.
// - Exclusive mode: as above.
// - The exclusive full-screen level makes a visible focus window topmost (WS_EX_TOPMOST) on
//   both; back at the normal level Wine takes that away again, Windows leaves it topmost.
// - The exclusive level stays with the DirectDraw object that has it while that object lives,
//   through any of its interfaces (the IDirect3D2 queried from it holds it): on Windows a
//   second object asking for it gets DDERR_EXCLUSIVEMODEALREADYSET; Wine hands it on.
// - Palette realisation: a window being activated gets WM_QUERYNEWPALETTE first, before
//   WM_ACTIVATEAPP and WM_ACTIVATE: on Windows only while the screen is 8-bit (a palette
//   display), on Wine at every depth.
//   IDirectDrawSurface::SetPalette on a lost surface fails with DDERR_SURFACELOST (checked before
//   the surface's format, as Wine answers), so a palette realised before the primary is
//   restored is not attached; the primary keeps the one it had.
// - Timer: Windows' Sleep and timeGetTime keep to the 15.625 ms tick unless the process asked
//   for a 1 ms period; Wine sleeps and counts to the millisecond whatever the period (see the
//   multimedia timer above).
enum class Platform { Windows, Wine };
void SetPlatform(Platform platform);
Platform CurrentPlatform();

// Another program takes the display: the user switches to it (SwitchAway, with DirectDraw's
// part above), it takes the exclusive level and sets its mode (800x600x16 unless given). Until
// GiveBackDisplay, an exclusive level is refused (DDERR_EXCLUSIVEMODEALREADYSET), surface
// Restore fails (DDERR_WRONGMODE) and our windows stay as they are on a mode change.
void TakeDisplay(ScreenMode mode = ScreenMode{800, 600, 16});
// That program puts the desktop's mode back and ends: the window that was active before it
// is activated again as it is (still minimised, if DirectDraw minimised it).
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
// The palette attached to a surface with SetPalette (the surface holds a reference); null when
// none.
IDirectDrawPalette* SurfacePalette(IDirectDrawSurface* surface);
// The source colour key set with SetColorKey(DDCKEY_SRCBLT); false when none is set.
bool SurfaceSourceKey(IDirectDrawSurface* surface, DDCOLORKEY* key);

// Z-buffers: CreateSurface with DDSD_ZBUFFERBITDEPTH (16, 24 or 32) and DDSCAPS_ZBUFFER makes
// one, in video memory unless DDSCAPS_SYSTEMMEMORY is asked for. AddAttachedSurface attaches a
// z-buffer of the same size to a surface and holds its own reference to it, as DirectDraw
// documents; the surface lets it go on DeleteAttachedSurface or when it is destroyed itself. A
// z-buffer is attached to one surface at a time (DDERR_SURFACEALREADYATTACHED), but a surface
// takes a second z-buffer beside the first, as Wine's DirectDraw does.
std::vector<IDirectDrawSurface*> AttachedSurfaces(IDirectDrawSurface* surface);
ULONG SurfaceRefs(IDirectDrawSurface* surface); // every reference, the model's own included

// --- Direct3D and retained mode ---
// QueryInterface on a DirectDraw object for IID_IDirect3D2 gives a Direct3D object ("d3d#1")
// that holds a reference to the DirectDraw object until it goes. Its EnumDevices offers the
// devices below in order. Every 3D object is counted by LiveObjects (as "Com#n") and holds
// references to what it was made from, as the real objects do:
// - IDirect3DDevice2 ("d3ddev#1", from IDirect3D2::CreateDevice on a surface with
//   DDSCAPS_3DDEVICE, also one of another DirectDraw object, as Wine allows): its Direct3D
//   object and its surface.
// - Direct3DRMCreate gives an IDirect3DRM ("rm#1"); QueryInterface for IID_IDirect3DRM2 gives
//   the same object's second interface. Each interface counts its own references; the object
//   goes when both reach 0.
// - Frames ("frame#1"): a parent holds its children, a frame the lights added to it
//   (AddLight). Lights ("light#1") keep type and colour.
// - The retained-mode device ("rmdev#1", CreateDeviceFromD3D) holds its Direct3D device; its
//   size is that of the device's surface. QueryInterface for IID_IDirect3DRMWinDevice gives
//   its window interface, which shares the device's references.
// - The viewport ("viewport#1", CreateViewport) holds its device and its camera frame.
// Journal lines name the interface the caller holds: "IDirect3DRM2::CreateFrame(frame#1)",
// "IDirect3DRMFrame2::SetPosition(frame#1, 0, 0, 0)", "IDirect3DRMDevice2::SetQuality(136)".
// Any call can be made to fail with FailCall under its journal name.
struct Direct3DDevice {
    GUID guid;
    std::string description;
    std::string name;
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC emulation;
    HRESULT createResult = 0; // what IDirect3D2::CreateDevice returns for it
};
// Default: what Wine 8 offers, "RGB Direct3D emulation" (emulation colour model RGB) and then
// "Wine D3DDevice using WineD3D and OpenGL" (hardware colour model RGB), both rendering at
// 16, 24 and 32 bits (0x700) with 16 and 24-bit z-buffers (0x600).
std::vector<Direct3DDevice> DefaultDirect3DDevices();
// A GUID as journal lines write it: "{6F6D0001-4448-5354-8000-000000000001}".
std::string JournalGuid(const GUID& guid);
void SetDirect3DDevices(const std::vector<Direct3DDevice>& devices);
// SetTextureQuality with this quality fails with D3DRMERR_BADVALUE (a device without it;
// Wine 8 refuses D3DRMTEXTURE_MIPNEAREST so).
void RefuseTextureQuality(int quality);

struct RMDeviceState {
    std::string d3dDevice;
    DWORD quality;
    DWORD shades;
    BOOL dither;
    int textureQuality; // -1 until set
    DWORD renderMode;
    DWORD width;
    DWORD height;
};
bool GetRMDeviceState(const void* rmDevice, RMDeviceState* out);
struct FrameState {
    std::string parent; // "0" for a root
    std::string positionReference;
    D3DVALUE position[3];
    std::string orientationReference;
    D3DVALUE orientation[6]; // direction, then up
    D3DCOLOR background;
    std::vector<std::string> lights;
    std::vector<std::string> children;
};
bool GetFrameState(const void* frame, FrameState* out);
struct LightState {
    int type;
    D3DCOLOR color;
};
bool GetLightState(const void* light, LightState* out);
struct ViewportState {
    std::string device;
    std::string camera;
    DWORD x, y, width, height;
    D3DVALUE back;
};
bool GetViewportState(const void* viewport, ViewportState* out);
struct RMState {
    DWORD textureColors;
    DWORD textureShades;
};
bool GetRMState(const void* rm, RMState* out); // either interface of the object
// References to a 3D object, the model's own included (for the retained-mode object, both
// interfaces' together).
ULONG Direct3DRefs(const void* object);
// The DirectDraw object an IDirect3D2 was queried from ("dd#1"); "" when it is no Direct3D
// object.
std::string DirectDrawOf(const void* direct3D);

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
bool KeyIsDown(int vk);
// The user at the keyboard: the key goes down or up (VK_LSHIFT..VK_RMENU move their generic
// code with them, which stays down while the other side is; a generic code is the left key)
// and the focus window, or else the active window, gets the message Windows posts
// (PostInput): WM_SYSKEYDOWN/WM_SYSKEYUP for Alt and for keys while Alt is down, and for F10,
// else WM_KEYDOWN/WM_KEYUP; wParam the generic code; lParam repeat count 1, bit 24 for the
// right Control and Alt, bit 29 while Alt is down, bit 30 the previous state, bit 31 on the
// release. While another program or none of ours is active only the key table changes.
void PressKey(int vk, bool down);
// The user at a mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2)
// with the cursor over `hwnd`: the button goes down or up and the window gets WM_xBUTTONDOWN
// or WM_xBUTTONUP at the cursor in its client coordinates; wParam the MK_ flags of the buttons,
// Shift and Control down (the pressed button's set, the released one's clear), and XBUTTON1 or
// XBUTTON2 in the high word for the X buttons.
void PressButton(HWND hwnd, int vk, bool down);
// Moves the cursor as the user would, in screen coordinates, without a message (PointerTo sends
// one). Like Windows it stays on the monitors (the nearest point of the nearest one) and inside
// the ClipCursor rectangle (right and bottom edges excluded). It starts at the centre of the
// default desktop.
void MoveCursor(int x, int y);
POINT CursorPosition();
// The ClipCursor rectangle in force (as clipped to the virtual screen); false while the cursor is
// free.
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

// --- sound: DirectSound, COM, MCI, waveOut, threads ---
//
// DirectSound: DirectSoundCreate (default device only) makes a refcounted device object;
// IDirectSound::SetCooperativeLevel refuses a null window. Both fail on FailCall
// ("DirectSoundCreate", "IDirectSound::SetCooperativeLevel"); DirectSoundCreate clears its
// output first, as Wine does. Buffers for voices come from NewSoundBuffer (refs 1); their Stop
// and Release are journaled. Every object counts in LiveObjects while alive.
IDirectSoundBuffer* NewSoundBuffer();
// CoInitialize calls not yet matched by CoUninitialize (the first returns S_OK, later ones
// S_FALSE; CoUninitialize with none open does nothing).
int ComInitCount();

// MCI: mciSendStringA journals "mciSendStringA("stop MIDI", 0, 0, 0)" (reply buffer as "buf" or
// "0", its length, the notify window) and keeps a record per call. A command nobody scripted is
// answered as Wine 8 answers it with nothing open: MCIERR_CANNOT_LOAD_DRIVER for cdaudio,
// MCIERR_EXTENSION_NOT_FOUND for an alias, and an empty reply. AnswerMci scripts the next
// answer to one exact command text (kept for every later call with persistent): its result
// and, when `reply` is given, the text written into the reply buffer (cut to its length);
// without `reply` the buffer is left as it was. Notifications are not posted by the stand-in;
// tests send MM_MCINOTIFY themselves.
void AnswerMci(const std::string& command, MCIERROR result, const char* reply = nullptr,
               bool persistent = true);
struct MciCall {
    std::string command;
    bool hasReply = false;
    UINT replyLength = 0;
    HWND notify = nullptr;
    std::string replyBefore; // what the reply buffer held when the call was made
};
const std::vector<MciCall>& MciCalls();

// Threads: CreateThread starts a real thread at once (FailCall("CreateThread") makes it return
// null); its handle is "hthread#N" and every journal line made on it starts "thread#N: ", the
// last one "thread#N: (ends with R)". WaitForSingleObject(INFINITE) joins; CloseHandle frees the
// handle (a running thread goes on). Reset with a thread still running aborts: nothing joined
// it. FreeLibrary frees a library made by NewLibrary ("hmod#N").
//
// The sound device clock: a thread's Sleep and the playing of waveOut blocks run on a clock
// of their own, never the main thread's virtual clock. Free-running (the default), a thread's
// Sleep(ms) moves that clock on by ms at once. Held (HoldDeviceClock(true)), a thread's Sleep
// blocks until the test moves the clock past its end with AdvanceDeviceClock; a main thread
// in WaitForSingleObject on a held thread moves the clock to that thread's wake time itself
// (the device plays on while the program waits), so a join never stalls. Tests wait on model
// conditions, never on real time: WaitForThreadSleeping (a thread is held in Sleep) and
// WaitForThreadsEnded. Both abort after 30 s of real time rather than hang.
void HoldDeviceClock(bool held);
void AdvanceDeviceClock(DWORD ms);
DWORD DeviceTime();
void WaitForThreadSleeping();
void WaitForThreadsEnded();
int ThreadsStarted(); // CreateThread successes since Reset
int ThreadsRunning();
HMODULE NewLibrary();

// Libraries: LoadLibraryA knows one file, "d3drm.dll" (any case). Each load of it adds one to
// its module's count ("hmod#N", alive in LiveObjects while loaded); FreeLibrary takes one away
// and the module goes with the last. GetProcAddress(module, "Direct3DRMCreate") gives the
// stand-in's own Direct3DRMCreate. A file the system lacks (SetLibraryPresent(file, false), as
// Windows since Vista lacks d3drm.dll) makes LoadLibraryA return null. Both calls fail with
// FailCall ("LoadLibraryA", "GetProcAddress": null). Any other file or export is not modelled.
void SetLibraryPresent(const std::string& file, bool present);

// waveOut: waveOutOpen (CALLBACK_NULL only, PCM) opens "hwaveout#N"; written blocks play one
// after another on the device clock, each for its length at the format's nAvgBytesPerSec
// (rounded up to whole ms), starting when written or when the block before it ends. A header
// must be prepared before it is written (WAVERR_UNPREPARED); while it is queued it is
// WHDR_INQUEUE and unpreparing it fails with WAVERR_STILLPLAYING; once its time has passed it
// is WHDR_DONE. Unpreparing a header never prepared succeeds at once; preparing a prepared one
// changes nothing. Sizes other than sizeof(WAVEHDR) are refused. waveOutReset ends every
// queued block at once; waveOutClose fails with WAVERR_STILLPLAYING while blocks are queued.
// Journal lines name headers by NameAddress ("hdr" when unnamed).
void NameAddress(const void* address, const std::string& name);
struct PlayedBlock {
    const WAVEHDR* header;
    const void* data;
    DWORD bytes;
    DWORD start; // device clock
    DWORD end;
    bool cut;    // ended by waveOutReset
    bool torn;   // the buffer changed between waveOutWrite and the end of its playing
    DWORD first; // its first four bytes as written (little-endian)
};
std::vector<PlayedBlock> PlayedBlocks(); // blocks done, in the order they finished
int QueuedBlocks(HWAVEOUT hwo);
bool BlockPlaying(const void* data); // a queued, unfinished block plays from `data`
int LiveWaveOutDevices();

} // namespace host
