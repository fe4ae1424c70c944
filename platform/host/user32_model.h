// The window manager model behind user32: classes, windows, activation, the thread's queue.
// Shared by the stand-in's user32 sources only. One GUI thread: the product calls user32
// from its main thread, and window procedures run without the stand-in's lock held.
#pragma once

#include "platform/host/core.h"
#include "platform/host/hostctl.h"

#include <deque>
#include <string>
#include <vector>

namespace host {
namespace user32 {

// Fixed metrics of the modelled frame (the classic look).
constexpr int kBorder = 1;     // WS_BORDER alone
constexpr int kDlgFrame = 3;   // WS_DLGFRAME, and WS_CAPTION without a sizing frame
constexpr int kThickFrame = 4; // WS_THICKFRAME
constexpr int kCaption = 19;   // WS_CAPTION
constexpr int kMenu = 19;      // a menu bar
constexpr int kIconicPos = -32000;
constexpr int kIconicWidth = 160;
constexpr int kIconicHeight = 31;

struct WindowClass {
    std::string name;
    WNDCLASSEXA wc; // lpszClassName points into name
    ATOM atom;
};

// The ids GetWindowThreadProcessId reports for this process's windows.
constexpr DWORD kProcessId = 0x1C4;
constexpr DWORD kThreadId = 0x1C8;

struct Window : Object {
    // A window of another process is not the program's: LiveObjects leaves it out.
    explicit Window(bool otherProcess = false) : Object(Kind::Window, otherProcess) {}
    // Freed windows keep their memory until Reset, so a stale handle never names a newer
    // window (Windows does not hand a handle out again at once either).
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr; // WS_CHILD windows
    HWND owner = nullptr;     // owned top-level windows
    HMENU menu = nullptr;     // child windows: the control id
    HINSTANCE instance = nullptr;
    LPVOID param = nullptr;
    RECT rect = {0, 0, 0, 0};  // outer rectangle: screen for top-level, parent client for children
    RECT frame = {0, 0, 0, 0}; // thickness of the non-client area on each side
    RECT restoreRect = {0, 0, 0, 0};
    bool minimized = false;
    bool needsPaint = false;
    bool paintFailed = false; // a BeginPaint fault: Windows sends WM_PAINT again
    bool needsErase = false;
    bool destroying = false;
    bool hiddenByOwner = false;    // an owned pop-up hidden as its owner was minimised
    unsigned long long zorder = 0; // top-level windows: higher is nearer the front
    DWORD process = 0;             // another process's window (AddOtherProcessWindow); 0: ours
    DWORD thread = 0;
};

struct State {
    std::vector<WindowClass> classes;
    std::vector<Window*> windows; // live, in creation order
    std::vector<void*> graveyard;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPending = false;
    int quitCode = 0;
    Window* active = nullptr;
    Window* lastActive = nullptr;
    HWND focus = nullptr;
    bool appActive = false;
    bool foreground = true;         // the system lets this process hold the foreground
    Window* otherInFront = nullptr; // another process's window made the foreground window
    bool foregroundLocked = false;  // this process may not set the foreground window
    DWORD foregroundAllowed = 0;    // the process AllowSetForegroundWindow last named
    unsigned long long zcounter = 0;
    unsigned long long deliveries = 0; // window procedure calls, for WaitMessage
    ATOM nextAtom = 0xC000;
    std::vector<MessageBoxRecord> boxes;
    std::function<bool(const MessageBoxRecord&, int)> boxHandler;
};

State& U();

// The live window behind a handle, or null.
Window* Live(HWND hwnd);
inline HWND H(const Window* w) {
    return reinterpret_cast<HWND>(const_cast<Window*>(w));
}
bool Alive(const Window* w);
// A window whose procedure runs in another process: no message of ours reaches it.
inline bool OtherProcess(const Window* w) {
    return w->process != 0;
}

// Journal text for a message argument: a live handle by name, anything else in hex.
std::string Arg(uintptr_t value);

// Calls the window procedure (journal "WndProc(...)"); 0 when the window is gone.
LRESULT Deliver(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);

// Geometry
RECT FrameFor(DWORD style, BOOL menu);
RECT ScreenRect(const Window* w);
POINT ClientOrigin(const Window* w); // screen coordinates
SIZE ClientSize(const Window* w);
POINT ClientOriginInParent(const Window* w); // what WM_MOVE reports

Window* TopLevelOf(Window* w);
// Whether `a` lies in front of `b` (both top-level): the topmost ones first, then the order
// in which they came to the front.
bool InFront(const Window* a, const Window* b);
// The front-most visible window under a screen point, the child under it if any; null when
// only the desktop is there.
Window* WindowAt(POINT screen);

// A mouse button's messages, its MK_ flag, and XBUTTON1 or XBUTTON2 for the high word of wParam
// (0 for the others); any other code is fatal, naming the caller.
struct MouseButton {
    UINT down;
    UINT up;
    WPARAM flag;
    WORD x;
};
MouseButton ButtonOf(int vk, const char* caller);
// The MK_ flags of the buttons and keys down, as mouse messages carry them.
WPARAM MouseKeys();
// Queues the button's down or up message for `w` at a screen point, in its client coordinates,
// with the wParam Windows gives: the MK_ flags of the buttons and keys down, this one down on its
// press and up on its release.
void PostButton(Window* w, const MouseButton& b, bool down, POINT screen);

// Window manager operations without journal lines, for use inside the model.
bool DestroyWindowInternal(Window* w);
void ShowInternal(Window* w, int cmd);
void Activate(Window* w, WORD how);
void DeactivateApp();
void ActivateOther(Window* leaving);
void MinimizeInternal(Window* w);
void RestoreInternal(Window* w, WORD how);
// The keyboard focus goes to `w` (null: to no window), with WM_KILLFOCUS and WM_SETFOCUS.
void MoveFocus(Window* w);
bool Visible(const Window* w); // the window and every ancestor
void ValidateForPaint(Window* w, PAINTSTRUCT* ps, HDC dc);

// DirectDraw's part in activation (ddraw.cpp), run as WM_ACTIVATEAPP reaches the focus window
// of a program in exclusive mode: leaving puts the desktop back and minimises the window,
// coming back sets the program's mode again.
void ExclusiveFocusActivation(Window* w, bool active);
// Moves and sizes a top-level window (WM_MOVE and WM_SIZE when they change), as a display
// mode change does to the focus window; a minimised window stays as it is.
void PlaceInternal(Window* w, const RECT& rect);
// In front of every window that is not topmost, and staying there (WS_EX_TOPMOST).
void MakeTopmostInternal(Window* w);

// Queue
bool TakeMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove);
bool AnythingQueued();
LRESULT DispatchInternal(const MSG* msg);
BOOL TranslateInternal(const MSG* msg);
void PostInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void DropMessagesFor(HWND hwnd);

} // namespace user32
} // namespace host
