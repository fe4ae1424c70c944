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
