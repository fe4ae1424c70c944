// Windows of the stand-in: classes, creation and destruction, activation, geometry, painting.
#include "platform/host/monitors_model.h"
#include "platform/host/user32_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace host {
namespace user32 {

State& U() {
    static auto* s = new State;
    return *s;
}

void* Window::operator new(size_t bytes) {
    return ::operator new(bytes);
}
void Window::operator delete(void* p) {
    U().graveyard.push_back(p);
}

namespace {

bool SameName(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    return true;
}

const char* Text(LPCSTR s) {
    return s ? s : "0";
}

WindowClass* FindClass(const char* name) {
    for (auto& c : U().classes)
        if (SameName(c.name, name)) return &c;
    return nullptr;
}

std::vector<Window*> Snapshot() {
    return U().windows;
}

// This process's top-level windows.
std::vector<Window*> TopLevels() {
    std::vector<Window*> out;
    for (Window* w : U().windows)
        if (!w->parent && !OtherProcess(w)) out.push_back(w);
    return out;
}

// Another process's window becomes the foreground window: this process's active window, if
// any, loses the activation, and the application the foreground.
void PutInFront(Window* other) {
    State& u = U();
    u.otherInFront = other;
    other->zorder = ++u.zcounter;
    if (u.active) u.lastActive = u.active;
    DeactivateApp();
    u.foreground = false;
}

// Whether a process may take the foreground for itself: AllowSetForegroundWindow named it.
bool ForegroundAllowed(DWORD process) {
    DWORD named = U().foregroundAllowed;
    return named == process || named == ASFW_ANY;
}

std::vector<Window*> ChildrenOf(const Window* parent) {
    std::vector<Window*> out;
    for (Window* w : U().windows)
        if (w->parent == parent) out.push_back(w);
    return out;
}

// Two 16-bit halves, as MAKELPARAM packs them.
LPARAM PackLParam(LONG lo, LONG hi) {
    return (LPARAM)(DWORD)((DWORD)(WORD)(DWORD)lo | ((DWORD)(WORD)(DWORD)hi << 16));
}

LPARAM HandleArg(Window* w) {
    return (LPARAM)(Alive(w) ? H(w) : nullptr);
}

const bool registered = [] {
    OnReset([] {
        State& u = U();
        for (Window* w : u.windows)
            delete w; // silently: a fresh machine has no windows
        u.windows.clear();
        for (void* p : u.graveyard)
            ::operator delete(p);
        u.graveyard.clear();
        u.classes.clear();
        u.nextAtom = 0xC000;
        u.posted.clear();
        u.input.clear();
        u.quitPending = false;
        u.quitCode = 0;
        u.active = u.lastActive = nullptr;
        u.focus = nullptr;
        u.appActive = false;
        u.foreground = true;
        u.otherInFront = nullptr;
        u.foregroundLocked = false;
        u.foregroundAllowed = 0;
        u.zcounter = 0;
        u.deliveries = 0;
        u.boxes.clear();
        u.boxHandler = nullptr;
    });
    return true;
}();

void SendSizeAndMove(Window* w, const POINT& oldOrigin, const SIZE& oldSize) {
    POINT o = ClientOriginInParent(w);
    SIZE s = ClientSize(w);
    if (o.x != oldOrigin.x || o.y != oldOrigin.y) {
        Deliver(w, WM_MOVE, 0, PackLParam(o.x, o.y));
        if (!Alive(w)) return;
    }
    if (s.cx != oldSize.cx || s.cy != oldSize.cy)
        Deliver(w, WM_SIZE, SIZE_RESTORED, PackLParam(s.cx, s.cy));
}

// An owner minimised or restored: its visible owned pop-ups are told to hide, those it hid so
// to show again (DefWindowProcA does it).
void ShowOwnedPopups(Window* owner, bool show) {
    HWND h = H(owner);
    std::vector<Window*> owned;
    for (Window* w : U().windows)
        if (w->owner == h && (w->style & WS_POPUP) && !w->destroying) owned.push_back(w);
    for (Window* w : owned) {
        if (!Alive(w)) continue;
        if (show && w->hiddenByOwner)
            Deliver(w, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
        else if (!show && (w->style & WS_VISIBLE))
            Deliver(w, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
    }
}

// Whether the window `focus` is `w` or lies inside it.
bool Within(const Window* focus, const Window* w) {
    for (const Window* p = focus; p; p = p->parent)
        if (p == w) return true;
    return false;
}

void SendDestroy(Window* w) {
    w->destroying = true;
    Deliver(w, WM_DESTROY, 0, 0);
    for (Window* c : ChildrenOf(w)) {
        if (!Alive(c)) continue;
        c->destroying = true;
        SendDestroy(c);
    }
}

void FreeWindow(Window* w) {
    for (Window* c : ChildrenOf(w))
        if (Alive(c)) FreeWindow(c);
    Deliver(w, WM_NCDESTROY, 0, 0);
    State& u = U();
    HWND h = H(w);
    u.windows.erase(std::remove(u.windows.begin(), u.windows.end(), w), u.windows.end());
    DropMessagesFor(h);
    if (u.active == w) u.active = nullptr;
    if (u.lastActive == w) u.lastActive = nullptr;
    if (u.otherInFront == w) u.otherInFront = nullptr;
    if (u.focus == h) u.focus = nullptr;
    delete w;
}

} // namespace

Window* Live(HWND hwnd) {
    return FindAs<Window>(hwnd, Kind::Window);
}

Window* TopLevelOf(Window* w) {
    while (w->parent)
        w = w->parent;
    return w;
}

bool InFront(const Window* a, const Window* b) {
    bool aTop = (a->exStyle & WS_EX_TOPMOST) != 0, bTop = (b->exStyle & WS_EX_TOPMOST) != 0;
    if (aTop != bTop) return aTop;
    return a->zorder > b->zorder;
}
bool Alive(const Window* w) {
    return w && Live(H(w)) == w;
}

std::string Arg(uintptr_t value) {
    if (value && Find(reinterpret_cast<const void*>(value)))
        return HandleName(reinterpret_cast<const void*>(value));
    char buf[32];
    snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)value);
    return buf;
}

// ---- geometry ----

RECT FrameFor(DWORD style, BOOL menu) {
    int b = 0;
    if (style & WS_THICKFRAME)
        b = kThickFrame;
    else if (style & WS_DLGFRAME)
        b = kDlgFrame;
    else if (style & WS_BORDER)
        b = kBorder;
    RECT f = {b, b, b, b};
    if ((style & WS_CAPTION) == WS_CAPTION) f.top += kCaption;
    if (menu) f.top += kMenu;
    return f;
}

RECT ScreenRect(const Window* w) {
    if (!w->parent) return w->rect;
    POINT o = ClientOrigin(w->parent);
    return RECT{w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
}

POINT ClientOrigin(const Window* w) {
    RECT r = ScreenRect(w);
    if (w->minimized) return POINT{r.left, r.top};
    return POINT{r.left + w->frame.left, r.top + w->frame.top};
}

SIZE ClientSize(const Window* w) {
    if (w->minimized) return SIZE{0, 0};
    LONG cx = (w->rect.right - w->rect.left) - w->frame.left - w->frame.right;
    LONG cy = (w->rect.bottom - w->rect.top) - w->frame.top - w->frame.bottom;
    return SIZE{std::max<LONG>(cx, 0), std::max<LONG>(cy, 0)};
}

POINT ClientOriginInParent(const Window* w) {
    if (w->minimized) return POINT{w->rect.left, w->rect.top};
    return POINT{w->rect.left + w->frame.left, w->rect.top + w->frame.top};
}

bool Visible(const Window* w) {
    for (const Window* p = w; p; p = p->parent)
        if (!(p->style & WS_VISIBLE) || p->minimized) return false;
    return true;
}

// ---- activation ----

void Activate(Window* w, WORD how) {
    State& u = U();
    if (!u.foreground) { // in the background: remembered for when the user comes back
        u.lastActive = w;
        return;
    }
    u.otherInFront = nullptr;
    if (u.active == w) return;
    Window* prev = u.active;
    u.active = w;
    u.lastActive = w;
    w->zorder = ++u.zcounter;
    // The window may realise its palette first: Windows asks on palette displays, Wine at
    // every depth.
    if (CurrentPlatform() == Platform::Wine || CurrentScreenMode().bpp == 8) {
        Deliver(w, WM_QUERYNEWPALETTE, 0, 0);
        if (!Alive(w) || u.active != w) return;
    }
    if (Alive(prev)) {
        Deliver(prev, WM_NCACTIVATE, FALSE, HandleArg(w));
        if (Alive(prev))
            Deliver(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, prev->minimized ? 1 : 0),
                    HandleArg(w));
    }
    if (!u.appActive) {
        u.appActive = true;
        for (Window* t : TopLevels()) {
            if (Alive(t)) ExclusiveFocusActivation(t, true);
            if (Alive(t)) Deliver(t, WM_ACTIVATEAPP, TRUE, 0);
        }
    }
    if (!Alive(w) || u.active != w) return; // a window procedure moved the activation on
    LPARAM prevArg = HandleArg(prev);
    Deliver(w, WM_NCACTIVATE, TRUE, prevArg);
    if (Alive(w)) Deliver(w, WM_ACTIVATE, MAKEWPARAM(how, w->minimized ? 1 : 0), prevArg);
    // The focus is in the active window or nowhere: one that did not take it leaves none.
    if (Alive(w) && u.active == w && u.focus && !Within(Live(u.focus), w)) MoveFocus(nullptr);
}

void DeactivateApp() {
    State& u = U();
    Window* prev = u.active;
    u.active = nullptr;
    if (Alive(prev)) {
        Deliver(prev, WM_NCACTIVATE, FALSE, 0);
        if (Alive(prev))
            Deliver(prev, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, prev->minimized ? 1 : 0), 0);
    }
    if (u.appActive) {
        u.appActive = false;
        for (Window* t : TopLevels()) {
            if (Alive(t)) ExclusiveFocusActivation(t, false);
            if (Alive(t)) Deliver(t, WM_ACTIVATEAPP, FALSE, 0);
        }
    }
    MoveFocus(nullptr);
}

void MoveFocus(Window* w) {
    State& u = U();
    HWND prev = u.focus;
    HWND next = w ? H(w) : nullptr;
    if (prev == next) return;
    u.focus = next;
    if (Window* old = Live(prev)) Deliver(old, WM_KILLFOCUS, (WPARAM)next, 0);
    if (w && Alive(w) && u.focus == next)
        Deliver(w, WM_SETFOCUS, (WPARAM)(Live(prev) ? prev : nullptr), 0);
}

void ActivateOther(Window* leaving) {
    Window* best = nullptr;
    for (Window* t : TopLevels()) {
        if (t == leaving || t->destroying || !Visible(t) || (t->exStyle & WS_EX_NOACTIVATE))
            continue;
        if (!best || InFront(t, best)) best = t;
    }
    if (best)
        Activate(best, WA_ACTIVE);
    else
        DeactivateApp();
}

void MinimizeInternal(Window* w) {
    if (w->minimized) return;
    if (w->parent) Fatal("ShowWindow: minimised child windows are not modelled");
    ShowOwnedPopups(w, false);
    if (!Alive(w) || w->minimized) return;
    w->restoreRect = w->rect;
    w->minimized = true;
    w->style |= WS_MINIMIZE | WS_VISIBLE;
    w->rect = RECT{kIconicPos, kIconicPos, kIconicPos + kIconicWidth, kIconicPos + kIconicHeight};
    Deliver(w, WM_MOVE, 0, PackLParam(kIconicPos, kIconicPos));
    if (!Alive(w)) return;
    Deliver(w, WM_SIZE, SIZE_MINIMIZED, 0);
    if (Alive(w) && U().active == w) ActivateOther(w);
}

void RestoreInternal(Window* w, WORD how) {
    if (!w->minimized) {
        ShowInternal(w, SW_SHOW);
        return;
    }
    Activate(w, how); // still minimised: WM_ACTIVATE carries 1 in its high word
    if (!Alive(w) || !w->minimized) return; // restored meanwhile (DirectDraw on Windows)
    w->minimized = false;
    w->style &= ~(DWORD)WS_MINIMIZE;
    w->rect = w->restoreRect;
    w->needsPaint = w->needsErase = true;
    POINT o = ClientOriginInParent(w);
    Deliver(w, WM_MOVE, 0, PackLParam(o.x, o.y));
    if (!Alive(w)) return;
    SIZE s = ClientSize(w);
    Deliver(w, WM_SIZE, SIZE_RESTORED, PackLParam(s.cx, s.cy));
    if (Alive(w) && !w->minimized) ShowOwnedPopups(w, true);
}

void PlaceInternal(Window* w, const RECT& rect) {
    if (w->minimized) return;
    POINT oldOrigin = ClientOriginInParent(w);
    SIZE oldSize = ClientSize(w);
    w->rect = rect;
    SendSizeAndMove(w, oldOrigin, oldSize);
}

void MakeTopmostInternal(Window* w) {
    w->exStyle |= WS_EX_TOPMOST;
    w->zorder = ++U().zcounter;
}

void ShowInternal(Window* w, int cmd) {
    switch (cmd) {
    case SW_HIDE:
        w->hiddenByOwner = false; // hidden by the program now
        if (!(w->style & WS_VISIBLE)) return;
        Deliver(w, WM_SHOWWINDOW, FALSE, 0);
        if (!Alive(w)) return;
        w->style &= ~(DWORD)WS_VISIBLE;
        if (U().active == w) ActivateOther(w);
        return;
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_RESTORE:
        if (w->minimized && cmd != SW_SHOW) {
            RestoreInternal(w, WA_ACTIVE);
            return;
        }
        w->hiddenByOwner = false;
        if (!(w->style & WS_VISIBLE)) {
            Deliver(w, WM_SHOWWINDOW, TRUE, 0);
            if (!Alive(w)) return;
            w->style |= WS_VISIBLE;
            w->needsPaint = w->needsErase = true;
        }
        if (!w->parent) Activate(w, WA_ACTIVE);
        return;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        if (!(w->style & WS_VISIBLE)) {
            Deliver(w, WM_SHOWWINDOW, TRUE, 0);
            if (!Alive(w)) return;
            w->style |= WS_VISIBLE;
        }
        MinimizeInternal(w);
        return;
    default:
        Fatal("ShowWindow: command %d is not modelled", cmd);
    }
}

bool DestroyWindowInternal(Window* w) {
    if (w->destroying) return true; // already on its way out
    w->destroying = true;
    HWND h = H(w);
    for (Window* o : Snapshot())
        if (Alive(o) && o->owner == h && !o->destroying) DestroyWindowInternal(o);
    if (!Alive(w)) return true;
    w->style &= ~(DWORD)WS_VISIBLE; // hidden first, without WM_SHOWWINDOW
    if (U().active == w) ActivateOther(w);
    if (!Alive(w)) return true;
    SendDestroy(w);
    if (Alive(w)) FreeWindow(w);
    return true;
}

void ValidateForPaint(Window* w, PAINTSTRUCT* ps, HDC dc) {
    bool erase = w->needsErase;
    bool wasInvalid = w->needsPaint;
    w->needsPaint = false;
    w->needsErase = false;
    if (ps) {
        memset(ps, 0, sizeof *ps);
        ps->hdc = dc;
        if (wasInvalid) {
            SIZE s = ClientSize(w);
            ps->rcPaint = RECT{0, 0, s.cx, s.cy};
        }
    }
    if (erase) {
        LRESULT r = Deliver(w, WM_ERASEBKGND, (WPARAM)dc, 0);
        if (ps) ps->fErase = r == 0;
    }
}

} // namespace user32

// ---- control API ----

std::string Name(const void* handle) {
    return HandleName(handle);
}

bool GetWindowClass(const std::string& name, WNDCLASSEXA* out) {
    for (auto& c : user32::U().classes) {
        if (user32::SameName(c.name, name.c_str())) {
            *out = c.wc;
            return true;
        }
    }
    return false;
}

std::vector<HWND> ListWindows(const std::string& className) {
    std::vector<HWND> out;
    for (user32::Window* w : user32::U().windows)
        if (className.empty() || user32::SameName(w->className, className.c_str()))
            out.push_back(user32::H(w));
    return out;
}

bool GetWindowInfo(HWND hwnd, WindowInfo* out) {
    user32::Window* w = user32::Live(hwnd);
    if (!w) return false;
    out->className = w->className;
    out->title = w->title;
    out->style = w->style;
    out->exStyle = w->exStyle;
    out->rect = user32::ScreenRect(w);
    out->parent = w->parent ? user32::H(w->parent) : nullptr;
    out->menu = w->menu;
    out->instance = w->instance;
    out->param = w->param;
    out->needsPaint = w->needsPaint;
    return true;
}

void SwitchAway() {
    user32::State& u = user32::U();
    if (u.active) u.lastActive = u.active;
    user32::DeactivateApp();
    u.foreground = false;
}

void SwitchBack(bool click) {
    user32::State& u = user32::U();
    u.foreground = true;
    user32::Window* target = user32::Alive(u.lastActive) ? u.lastActive : nullptr;
    if (target && !(target->style & WS_VISIBLE)) target = nullptr; // hidden: not activated
    if (!target) {
        for (user32::Window* t : user32::TopLevels())
            if (user32::Visible(t) && !(t->exStyle & WS_EX_NOACTIVATE) &&
                (!target || user32::InFront(t, target)))
                target = t;
    }
    if (target && !target->minimized)
        user32::Activate(target, click ? WA_CLICKACTIVE : WA_ACTIVE);
    else if (target)
        user32::RestoreInternal(target, click ? WA_CLICKACTIVE : WA_ACTIVE);
}

HWND AddOtherProcessWindow(const OtherWindow& spec) {
    user32::State& u = user32::U();
    if (spec.process == 0 || spec.process == user32::kProcessId)
        Fatal("AddOtherProcessWindow: process 0x%x is not another one", spec.process);
    auto* w = new user32::Window(true);
    w->className = spec.className;
    w->title = spec.title;
    w->style = spec.style;
    w->frame = user32::FrameFor(w->style, FALSE);
    w->rect = spec.rect;
    w->process = spec.process;
    w->thread = spec.thread;
    w->zorder = ++u.zcounter;
    if (spec.minimized) {
        w->restoreRect = spec.rect;
        w->minimized = true;
        w->style |= WS_MINIMIZE;
        w->rect =
            RECT{user32::kIconicPos, user32::kIconicPos, user32::kIconicPos + user32::kIconicWidth,
                 user32::kIconicPos + user32::kIconicHeight};
    }
    u.windows.push_back(w);
    if (spec.foreground) user32::PutInFront(w);
    return user32::H(w);
}

HWND FocusWindow() {
    return user32::U().focus;
}

HWND ForegroundWindow() {
    user32::State& u = user32::U();
    if (user32::Alive(u.otherInFront)) return user32::H(u.otherInFront);
    return u.foreground && u.active ? user32::H(u.active) : nullptr;
}

void SetForegroundLocked(bool locked) {
    user32::U().foregroundLocked = locked;
}

void Minimize(HWND hwnd) {
    user32::Window* w = user32::Live(hwnd);
    if (!w) Fatal("Minimize: %s is not a window", HandleName(hwnd).c_str());
    user32::ShowInternal(w, SW_MINIMIZE);
}

void Restore(HWND hwnd) {
    user32::Window* w = user32::Live(hwnd);
    if (!w) Fatal("Restore: %s is not a window", HandleName(hwnd).c_str());
    user32::U().foreground = true;
    user32::RestoreInternal(w, WA_ACTIVE);
}

} // namespace host

using namespace host;
using namespace host::user32;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc) Fatal("RegisterClassExA(null)");
    if (wc->lpszClassName && IS_INTRESOURCE(wc->lpszClassName))
        Fatal("RegisterClassExA: class atoms as names are not modelled");
    Record("RegisterClassExA(\"%s\")", Text(wc->lpszClassName));
    long long r;
    if (Failing("RegisterClassExA", &r)) return (ATOM)r;
    if (wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName) return 0;
    if (FindClass(wc->lpszClassName)) return 0; // ERROR_CLASS_ALREADY_EXISTS
    if (wc->lpszMenuName) Fatal("RegisterClassExA: menus are not modelled");
    WindowClass c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    c.atom = U().nextAtom++;
    U().classes.push_back(c);
    WindowClass& stored = U().classes.back();
    stored.wc.lpszClassName = stored.name.c_str();
    // The vector may move its elements: point every record at its own strings again.
    for (auto& k : U().classes)
        k.wc.lpszClassName = k.name.c_str();
    return stored.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    Record("UnregisterClassA(\"%s\", %s)", Text(className), HandleName(instance).c_str());
    if (!className) return FALSE;
    auto& classes = U().classes;
    for (size_t i = 0; i < classes.size(); ++i) {
        if (!SameName(classes[i].name, className) || classes[i].wc.hInstance != instance) continue;
        for (Window* w : U().windows)
            if (SameName(w->className, className)) return FALSE; // ERROR_CLASS_HAS_WINDOWS
        classes.erase(classes.begin() + (long)i);
        for (auto& k : classes)
            k.wc.lpszClassName = k.name.c_str();
        return TRUE;
    }
    return FALSE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    if (className && IS_INTRESOURCE(className))
        Fatal("CreateWindowExA: class atoms as names are not modelled");
    Record("CreateWindowExA(0x%x, \"%s\", \"%s\", 0x%x, %d, %d, %d, %d, %s, %s, %s, %s)", exStyle,
           Text(className), Text(title), style, x, y, width, height, HandleName(parent).c_str(),
           Arg((uintptr_t)menu).c_str(), HandleName(instance).c_str(),
           Arg((uintptr_t)param).c_str());
    long long r;
    if (Failing("CreateWindowExA", &r)) return nullptr;
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT || width == CW_USEDEFAULT ||
        height == CW_USEDEFAULT)
        Fatal("CreateWindowExA: CW_USEDEFAULT is not modelled");
    if (!className) return nullptr;
    WindowClass* cls = FindClass(className);
    if (!cls) return nullptr; // ERROR_CANNOT_FIND_WND_CLASS
    Window* parentWin = nullptr;
    HWND owner = nullptr;
    if (style & WS_CHILD) {
        parentWin = Live(parent);
        if (!parentWin) return nullptr; // a child needs a live parent
    } else {
        if (menu) Fatal("CreateWindowExA: menus are not modelled");
        if (parent) {
            Window* o = Live(parent);
            if (!o) return nullptr;
            owner = H(TopLevelOf(o));
        }
        if (!(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows
    }

    Window* w = new Window;
    w->className = cls->name;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style & ~(DWORD)WS_VISIBLE; // shown after WM_CREATE
    w->exStyle = exStyle;
    w->parent = parentWin;
    w->owner = owner;
    w->menu = menu;
    w->instance = instance;
    w->param = param;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->frame = FrameFor(w->style, FALSE);
    if (!parentWin) w->zorder = ++U().zcounter;
    U().windows.push_back(w);

    CREATESTRUCTA cs = {param, instance, menu,        parent, height,    width,
                        y,     x,        (LONG)style, title,  className, exStyle};
    if (!Deliver(w, WM_NCCREATE, 0, (LPARAM)&cs)) {
        if (Alive(w)) FreeWindow(w);
        return nullptr;
    }
    if (!Alive(w)) return nullptr;
    if (Deliver(w, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        if (Alive(w)) DestroyWindowInternal(w);
        return nullptr;
    }
    if (!Alive(w)) return nullptr;
    SIZE s = ClientSize(w);
    Deliver(w, WM_SIZE, SIZE_RESTORED, PackLParam(s.cx, s.cy));
    if (!Alive(w)) return nullptr;
    POINT o = ClientOriginInParent(w);
    Deliver(w, WM_MOVE, 0, PackLParam(o.x, o.y));
    if (!Alive(w)) return nullptr;
    if (style & WS_VISIBLE) ShowInternal(w, SW_SHOW);
    return Alive(w) ? H(w) : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Record("DestroyWindow(%s)", HandleName(hwnd).c_str());
    Window* w = Live(hwnd);
    if (!w || OtherProcess(w)) return FALSE; // ERROR_ACCESS_DENIED for another thread's
    return DestroyWindowInternal(w) ? TRUE : FALSE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    Record("IsWindow(%s)", HandleName(hwnd).c_str());
    return Live(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
    Record("IsIconic(%s)", HandleName(hwnd).c_str());
    Window* w = Live(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR title) {
    if (className && IS_INTRESOURCE(className))
        Fatal("FindWindowA: class atoms as names are not modelled");
    Record("FindWindowA(%s%s%s, %s%s%s)", className ? "\"" : "", Text(className),
           className ? "\"" : "", title ? "\"" : "", Text(title), title ? "\"" : "");
    Window* best = nullptr;
    for (Window* w : U().windows) { // top-level windows of every process, front to back
        if (w->parent) continue;
        if (className && !SameName(w->className, className)) continue;
        if (title && !SameName(w->title, title)) continue;
        if (!best || InFront(w, best)) best = w;
    }
    return best ? H(best) : nullptr;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    Record("ShowWindow(%s, %d)", HandleName(hwnd).c_str(), cmd);
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    ShowInternal(w, cmd);
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    Record("UpdateWindow(%s)", HandleName(hwnd).c_str());
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    if (w->needsPaint && Visible(w)) Deliver(w, WM_PAINT, 0, 0);
    return TRUE;
}

HWND WINAPI GetParent(HWND hwnd) {
    Record("GetParent(%s)", HandleName(hwnd).c_str());
    Window* w = Live(hwnd);
    if (!w) return nullptr;
    if (w->parent) return H(w->parent);
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    Record("SetActiveWindow(%s)", HandleName(hwnd).c_str());
    State& u = U();
    HWND prev = u.active ? H(u.active) : nullptr;
    if (!hwnd) {
        DeactivateApp();
        return prev;
    }
    Window* w = Live(hwnd);
    if (!w) return nullptr;
    Activate(TopLevelOf(w), WA_ACTIVE);
    return prev;
}

HWND WINAPI GetActiveWindow() {
    Record("GetActiveWindow()");
    return U().active ? H(U().active) : nullptr;
}

HWND WINAPI SetFocus(HWND hwnd) {
    Record("SetFocus(%s)", HandleName(hwnd).c_str());
    HWND prev = U().focus;
    Window* w = Live(hwnd);
    if (hwnd && !w) return nullptr;
    MoveFocus(w);
    return prev;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    Record("SetForegroundWindow(%s)", HandleName(hwnd).c_str());
    State& u = U();
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    // Refused: the taskbar button flashes and nothing else changes.
    if (u.foregroundLocked) return FALSE;
    w = TopLevelOf(w);
    if (OtherProcess(w)) {
        PutInFront(w); // a minimised window stays so: restoring it is its own process's part
        return TRUE;
    }
    u.foreground = true;
    Activate(w, WA_ACTIVE);
    return TRUE;
}

BOOL WINAPI AllowSetForegroundWindow(DWORD processId) {
    Record("AllowSetForegroundWindow(0x%x)", processId);
    State& u = U();
    if (u.foregroundLocked) return FALSE; // only a process that may set it can give it
    bool known = processId == ASFW_ANY || processId == kProcessId;
    for (Window* w : u.windows)
        known = known || w->process == processId;
    if (!known) return FALSE;        // ERROR_INVALID_PARAMETER
    u.foregroundAllowed = processId; // a later grant replaces an earlier one
    return TRUE;
}

BOOL WINAPI ShowWindowAsync(HWND hwnd, int cmd) {
    Record("ShowWindowAsync(%s, %d)", HandleName(hwnd).c_str(), cmd);
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    if (!OtherProcess(w)) Fatal("ShowWindowAsync on this process's windows is not modelled");
    if (cmd != SW_RESTORE) Fatal("ShowWindowAsync: command %d is not modelled", cmd);
    // Posted to its thread, which restores the window as soon as it takes its messages; the
    // restore activates it, which takes the foreground only if that process may.
    if (w->minimized) {
        w->minimized = false;
        w->style &= ~(DWORD)WS_MINIMIZE;
        w->rect = w->restoreRect;
    }
    if (U().otherInFront != w && ForegroundAllowed(w->process)) PutInFront(w);
    return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    Record("GetWindowThreadProcessId(%s)", HandleName(hwnd).c_str());
    Window* w = Live(hwnd);
    if (!w) return 0;
    if (processId) *processId = OtherProcess(w) ? w->process : kProcessId;
    return OtherProcess(w) ? w->thread : kThreadId;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int max) {
    Record("GetWindowTextA(%s, %d)", HandleName(hwnd).c_str(), max);
    if (!text || max <= 0) return 0;
    Window* w = Live(hwnd);
    if (!w) {
        text[0] = '\0';
        return 0;
    }
    size_t n = std::min(w->title.size(), (size_t)(max - 1));
    memcpy(text, w->title.data(), n);
    text[n] = '\0';
    return (int)n;
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
    Record("SetWindowLongA(%s, %d, 0x%x)", HandleName(hwnd).c_str(), index, (unsigned)value);
    long long r = 0;
    if (Failing("SetWindowLongA", &r)) return (LONG)r;
    Window* w = Live(hwnd);
    if (!w) return 0;
    LONG prev;
    switch (index) {
    case GWL_STYLE:
        prev = (LONG)w->style;
        // The frame keeps its old size until SetWindowPos recalculates it.
        w->style = (DWORD)value;
        return prev;
    case GWL_EXSTYLE:
        prev = (LONG)w->exStyle;
        w->exStyle = (DWORD)value;
        return prev;
    default:
        Fatal("SetWindowLongA: index %d is not modelled", index);
    }
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
    Record("GetWindowLongA(%s, %d)", HandleName(hwnd).c_str(), index);
    Window* w = Live(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE:
        return (LONG)w->style;
    case GWL_EXSTYLE:
        return (LONG)w->exStyle;
    default:
        Fatal("GetWindowLongA: index %d is not modelled", index);
    }
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Record("GetWindowRect(%s)", HandleName(hwnd).c_str());
    Window* w = Live(hwnd);
    if (!w || !rect) return FALSE; // the rectangle is left as it was
    *rect = ScreenRect(w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Record("GetClientRect(%s)", HandleName(hwnd).c_str());
    long long r = 0;
    if (Failing("GetClientRect", &r)) return (BOOL)r;
    Window* w = Live(hwnd);
    if (!w || !rect) return FALSE;
    SIZE s = ClientSize(w);
    *rect = RECT{0, 0, s.cx, s.cy};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    Record("ClientToScreen(%s, %d, %d)", HandleName(hwnd).c_str(), point ? point->x : 0,
           point ? point->y : 0);
    long long r = 0;
    if (Failing("ClientToScreen", &r)) return (BOOL)r;
    Window* w = Live(hwnd);
    if (!w || !point) return FALSE;
    POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    Record("ScreenToClient(%s, %d, %d)", HandleName(hwnd).c_str(), point ? point->x : 0,
           point ? point->y : 0);
    long long r = 0;
    if (Failing("ScreenToClient", &r)) return (BOOL)r;
    Window* w = Live(hwnd);
    if (!w || !point) return FALSE;
    POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    Record("AdjustWindowRectEx({%d, %d, %d, %d}, 0x%x, %d, 0x%x)", rect->left, rect->top,
           rect->right, rect->bottom, style, menu, exStyle);
    RECT f = FrameFor(style, menu);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Record("SetWindowPos(%s, %s, %d, %d, %d, %d, 0x%x)", HandleName(hwnd).c_str(),
           Arg((uintptr_t)insertAfter).c_str(), x, y, cx, cy, flags);
    long long r;
    if (Failing("SetWindowPos", &r)) return (BOOL)r;
    const UINT known = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE |
                       SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_HIDEWINDOW;
    if (flags & ~known) Fatal("SetWindowPos: flags 0x%x are not modelled", flags & ~known);
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    if (w->minimized) Fatal("SetWindowPos on a minimised window is not modelled");
    State& u = U();

    POINT oldOrigin = ClientOriginInParent(w);
    SIZE oldSize = ClientSize(w);
    LONG oldW = w->rect.right - w->rect.left, oldH = w->rect.bottom - w->rect.top;
    RECT rc = w->rect;
    if (!(flags & SWP_NOMOVE)) rc = RECT{x, y, x + oldW, y + oldH};
    if (!(flags & SWP_NOSIZE)) {
        rc.right = rc.left + std::max(cx, 0);
        rc.bottom = rc.top + std::max(cy, 0);
    }
    bool sized = (rc.right - rc.left) != oldW || (rc.bottom - rc.top) != oldH;
    w->rect = rc;
    if (sized || (flags & SWP_FRAMECHANGED)) w->frame = FrameFor(w->style, FALSE);

    if (!(flags & SWP_NOZORDER) && !w->parent) {
        if (insertAfter == HWND_TOPMOST) {
            MakeTopmostInternal(w);
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~(DWORD)WS_EX_TOPMOST;
        } else if (insertAfter == HWND_BOTTOM) {
            w->zorder = 0;
        } else if (insertAfter == HWND_TOP) {
            w->zorder = ++u.zcounter;
        } else {
            Window* after = Live(insertAfter);
            if (!after) return FALSE;
            w->zorder = after->zorder ? after->zorder - 1 : 0;
        }
    }
    if (flags & (SWP_HIDEWINDOW | SWP_SHOWWINDOW)) w->hiddenByOwner = false;
    if (flags & SWP_HIDEWINDOW) {
        w->style &= ~(DWORD)WS_VISIBLE; // no WM_SHOWWINDOW from SetWindowPos
        if (u.active == w) ActivateOther(w);
        if (!Alive(w)) return TRUE;
    } else if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        w->needsPaint = w->needsErase = true;
    }
    if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !w->parent && Visible(w))
        Activate(w, WA_ACTIVE);
    if (!Alive(w)) return TRUE;
    if ((sized || (flags & SWP_FRAMECHANGED)) && !(flags & SWP_NOREDRAW))
        w->needsPaint = w->needsErase = true;
    SendSizeAndMove(w, oldOrigin, oldSize);
    return TRUE;
}

HMENU WINAPI GetMenu(HWND hwnd) {
    Record("GetMenu(%s)", HandleName(hwnd).c_str());
    return nullptr; // no window has a menu
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
    Record("DrawMenuBar(%s)", HandleName(hwnd).c_str());
    return Live(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags) {
    Record("RedrawWindow(%s, %s, %s, 0x%x)", HandleName(hwnd).c_str(), update ? "rect" : "0",
           HandleName(region).c_str(), flags);
    const UINT known = RDW_INVALIDATE | RDW_ERASE | RDW_VALIDATE | RDW_UPDATENOW | RDW_FRAME;
    if (flags & ~known) Fatal("RedrawWindow: flags 0x%x are not modelled", flags & ~known);
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    // Partial updates are taken as the whole window; the frame is not modelled.
    if (flags & RDW_INVALIDATE) {
        w->needsPaint = true;
        if (flags & RDW_ERASE) w->needsErase = true;
    }
    if (flags & RDW_VALIDATE) w->needsPaint = w->needsErase = false;
    if ((flags & RDW_UPDATENOW) && w->needsPaint && Visible(w)) Deliver(w, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Record("InvalidateRect(%s, %s, %d)", HandleName(hwnd).c_str(), rect ? "rect" : "0", erase);
    std::vector<Window*> targets;
    if (!hwnd) {
        targets = Snapshot(); // every window
    } else {
        Window* w = Live(hwnd);
        if (!w) return FALSE;
        targets.push_back(w);
    }
    for (Window* w : targets) {
        w->needsPaint = true;
        if (erase) w->needsErase = true;
    }
    return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
    Record("GetSystemMetrics(%d)", index);
    long long r = 0;
    if (Failing("GetSystemMetrics", &r)) return (int)r;
    switch (index) {
    case SM_CXSCREEN: // the display mode in force
        return CurrentScreenMode().width;
    case SM_CYSCREEN:
        return CurrentScreenMode().height;
    default: {
        int value = 0;
        if (MonitorMetric(index, &value)) return value;
        Fatal("GetSystemMetrics: index %d is not modelled", index);
    }
    }
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Record("BeginPaint(%s)", HandleName(hwnd).c_str());
    Window* w = Live(hwnd);
    if (!w || !ps) return nullptr;
    long long r;
    if (Failing("BeginPaint", &r)) {
        w->paintFailed = true;
        return nullptr;
    }
    auto* dc = new Dc(Dc::Type::Window);
    dc->window = hwnd;
    HDC h = reinterpret_cast<HDC>(static_cast<Object*>(dc));
    ValidateForPaint(w, ps, h);
    return h;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    Record("EndPaint(%s)", HandleName(hwnd).c_str());
    if (!ps) return FALSE;
    if (!ps->hdc) return TRUE; // after a failed BeginPaint: nothing to release
    Dc* dc = FindAs<Dc>(ps->hdc, Kind::Dc);
    if (!dc || dc->type != Dc::Type::Window || dc->window != hwnd)
        Fatal("EndPaint(%s) without the device context BeginPaint gave", HandleName(hwnd).c_str());
    delete dc;
    return TRUE;
}
