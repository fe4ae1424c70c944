// Windows, messages, painting, message boxes and window geometry of the stand-in.
#pragma once

#include "platform/host/win32_types.h"

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCACTIVATE 0x0086
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_EXITSIZEMOVE 0x0232
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
// Private message numbers start here, so a program's own messages are written as WM_USER plus an
// offset and stay clear of the system numbers above.
#define WM_USER 0x0400

// WM_SIZE / WM_ACTIVATE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// DefWindowProcA compares these after masking wParam with 0xFFF0, so a value added here must have
// its low four bits clear to be matched.
#define SC_SCREENSAVE 0xF140
#define SC_CLOSE 0xF060
#define SC_MINIMIZE 0xF020
#define SC_RESTORE 0xF120
// A notification code, not a message: it arrives in the high word of WM_COMMAND's wParam, with the
// control's id in the low word.
#define LBN_DBLCLK 2

// WM_MOUSEACTIVATE
#define HTCLIENT 1
// The answers start at 1. DefWindowProcA relies on that: a zero from the parent means it gave no
// answer, and the child falls back to MA_ACTIVATE.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// Mouse messages: the buttons down (wParam), the X button (its high word)
#define MK_LBUTTON 0x0001
// These MK_ and XBUTTON names are defined again further down. A macro may be repeated only with
// the same replacement, so change both places together.
#define MK_RBUTTON 0x0002
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040
// A button number, not an MK_ flag. PostButton shifts it into the high word: XBUTTON2 down alone
// gives wParam 0x00020040, which is 2 << 16 with MK_XBUTTON2.
#define XBUTTON1 0x0001
#define XBUTTON2 0x0002
// A message to a list box, asking for the index of the selected item; it has nothing to do with
// the mouse flags around it.
#define LB_GETCURSEL 0x0188

// Virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_TAB 0x09
#define VK_RETURN 0x0D
// The generic codes for Shift, Control and Alt. Key messages carry these, while the key table also
// holds the sided codes below.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_BACK 0x08
#define VK_F10 0x79
// Left and right alternate from here, left first, and OtherSide depends on it: VK_RCONTROL is 3
// past VK_LSHIFT, an odd distance, so its partner is one lower, 0xA2.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// Mouse messages: the buttons and keys down (wParam's low word), the X button (its high word)
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040
#define XBUTTON1 0x0001
#define XBUTTON2 0x0002

// Window styles
#define WS_OVERLAPPED 0x00000000L
// DefWindowProcA tests this bit on WM_SHOWWINDOW: only a pop-up with an owner is hidden and shown
// along with that owner.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. Testing for a caption means comparing the masked
// value with WS_CAPTION, since a plain border also leaves a non-zero result.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Comes to 0x00CF0000. WS_OVERLAPPED is zero and adds no bit, so it cannot be tested for with a
// mask.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_NOACTIVATE 0x08000000L

// The literal is unsigned, and the cast makes it the lowest int, so it compares equal to the int
// positions and sizes that CreateWindowExA takes.
#define CW_USEDEFAULT ((int)0x80000000)

// Negative indices name the window's own fields; zero and up are offsets into the extra bytes its
// class asked for.
#define GWL_WNDPROC (-4)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// SetWindowPos
#define HWND_TOP ((HWND)0)
// These small values stand in for a handle in insertAfter and must not be looked up as windows.
// HWND_TOPMOST has the same bits as the -1 that PeekMessageA and GetMessageA take for thread
// messages.
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
// The SWP_NO flags switch a part of the call off: without SWP_NOSIZE, SWP_NOMOVE or SWP_NOZORDER,
// the matching arguments take effect, zeros included.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// ShowWindow
#define SW_HIDE 0
// The same number as SW_NORMAL, so one switch cannot have a case for both.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9
// lParam of WM_SHOWWINDOW: the owner is minimised or restored
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3

// AllowSetForegroundWindow: every process
#define ASFW_ANY ((DWORD)-1)

// PeekMessage
#define PM_NOREMOVE 0x0000
// A single bit. PeekMessageA stops with a fatal error on any other bit in its flags, and without
// this one the message stays queued.
#define PM_REMOVE 0x0001

// GetSystemMetrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
// The left edge of the area covering all monitors. It is negative when a monitor lies to the left
// of the primary one, so it must be kept signed.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

// RedrawWindow
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_UPDATENOW 0x0100
#define RDW_FRAME 0x0400

// MessageBox
#define MB_OK 0x00000000L
#define MB_ICONWARNING 0x00000030L
// Another name for MB_ICONWARNING, with the same value.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_SYSTEMMODAL 0x00001000L
#define IDOK 1

// Resources
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
// The number is carried in the pointer itself, so it must not be read as a string. The application
// icon has the same number; LoadIconA or LoadCursorA decides which kind is meant.
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTA {
    // The last argument of CreateWindowExA, which lets a window procedure receive its own object
    // while the window is still being created.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height comes before width and y before x, the reverse of CreateWindowExA's arguments, so
    // filling the struct by position is easy to get wrong.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    // DefWindowProcA sets the window's title from this on WM_NCCREATE; null leaves the title as it
    // was.
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsIconic(HWND hwnd);
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR title);
BOOL WINAPI ShowWindow(HWND hwnd, int cmd);
BOOL WINAPI UpdateWindow(HWND hwnd);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow();
HWND WINAPI SetFocus(HWND hwnd);
BOOL WINAPI SetForegroundWindow(HWND hwnd);
BOOL WINAPI AllowSetForegroundWindow(DWORD processId);
BOOL WINAPI ShowWindowAsync(HWND hwnd, int cmd);
DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int max);

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the window procedure before returning and hands back its result, whereas PostMessageA only
// queues the message.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Zero means WM_QUIT, and a simulated failure can return -1, which also counts as true. A loop
// that must end on failure has to test for a result above zero.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL WINAPI WaitMessage();
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value);
LONG WINAPI GetWindowLongA(HWND hwnd, int index);
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HMENU WINAPI GetMenu(HWND hwnd);
BOOL WINAPI DrawMenuBar(HWND hwnd);
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags);
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
int WINAPI GetSystemMetrics(int index);

// Pairs with EndPaint while WM_PAINT is handled. A visible window still marked for painting after
// WM_PAINT is a fatal error in DispatchInternal, unless its paint was noted as failed.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
