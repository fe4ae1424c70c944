// Messages of the stand-in: the thread's queue, sending and dispatching, the default window
// procedure, and the modal loop of MessageBoxA and MessageBoxW.
#include "platform/host/codepage.h"
#include "platform/host/events.h"
#include "platform/host/user32_model.h"

#include <cstdio>

namespace host {
namespace user32 {

namespace {

// For the two creation messages lParam is the address of a CREATESTRUCTA, which can differ from
// run to run, so the record gets a fixed word instead.
std::string LParamArg(UINT msg, LPARAM lParam) {
    if (msg == WM_NCCREATE || msg == WM_CREATE) return "cs";
    return Arg((uintptr_t)lParam);
}

// "Name(hwnd#1, 0x0010, 0x0, 0x0)"
void RecordMessage(const char* name, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The strings built here live until the whole call ends, so the c_str() pointers stay valid
    // while Record formats them.
    Record("%s(%s, 0x%04x, %s, %s)", name, HandleName(hwnd).c_str(), msg,
           Arg((uintptr_t)wParam).c_str(), LParamArg(msg, lParam).c_str());
}

// Both ends are included, and 0, 0 means no limit. A first of 0x0100 with a last of 0 matches
// nothing.
bool InRange(UINT msg, UINT first, UINT last) {
    return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

// No filter takes everything, -1 takes only thread messages (those without a window), and a handle
// takes that exact window, not its children.
bool ForFilter(HWND msgHwnd, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return msgHwnd == nullptr;
    return msgHwnd == filter;
}

// Searches from the oldest message. Those that do not match stay in place and in order, so a
// narrow filter can take a later message ahead of them.
bool TakeFrom(std::deque<MSG>& queue, MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!ForFilter(it->hwnd, filter) || !InRange(it->message, first, last)) continue;
        *out = *it;
        if (remove) queue.erase(it);
        return true;
    }
    return false;
}

// Paint requests are not queued; they are worked out from the windows' flags. With several
// waiting, the first in the window list wins.
Window* NeedingPaint(HWND filter) {
    for (Window* w : U().windows)
        if (w->needsPaint && !w->destroying && !OtherProcess(w) && Visible(w) &&
            ForFilter(H(w), filter))
            return w;
    return nullptr;
}

// What a key press types, for TranslateMessage (a US layout, no shift state).
WPARAM CharFor(WPARAM vk) {
    // Key codes for letters equal the capital letters, so 'W' (0x57) becomes 'w' (0x77).
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return vk;
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_ESCAPE:
        return 0x1B;
    case VK_TAB:
        return '\t';
    case VK_BACK:
        return 0x08;
    default:
        // Zero means the key types nothing, and TranslateInternal then posts no character message.
        return 0;
    }
}

bool DefaultBoxHandler(const MessageBoxRecord&, int) {
    return true;
}

} // namespace

// The common way into a window procedure for sent, dispatched and default-handled messages. A
// window that is no longer alive gets nothing and the result is 0.
LRESULT Deliver(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Alive(w)) return 0;
    if (OtherProcess(w))
        Fatal("a message 0x%04x to %s, a window of another process, is not modelled", msg,
              HandleName(H(w)).c_str());
    RecordMessage("WndProc", H(w), msg, wParam, lParam);
    // WaitMessage compares this count to notice messages that reached a procedure without passing
    // through a queue.
    ++U().deliveries;
    WNDPROC proc = w->proc; // the window may be gone when the procedure returns
    return proc(H(w), msg, wParam, lParam);
}

// Neither checks the window nor records a call; PostMessageA does both before it comes here.
void PostInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    U().posted.push_back(MSG{hwnd, msg, wParam, lParam, Now(), POINT{0, 0}});
}

// Clears both queues, so nothing already waiting is dispatched to the handle. erase returns the
// next position, which is why the loop steps forward only when it keeps a message. A pending quit
// is untouched.
void DropMessagesFor(HWND hwnd) {
    for (auto* queue : {&U().posted, &U().input}) {
        for (auto it = queue->begin(); it != queue->end();) {
            if (it->hwnd == hwnd)
                it = queue->erase(it);
            else
                ++it;
        }
    }
}

// Sources are tried in a fixed order: posted messages, quit, input, then painting. Quit therefore
// waits for matching posted messages but overtakes input, and the window filter does not apply to
// it.
bool TakeMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    State& u = U();
    if (TakeFrom(u.posted, out, filter, first, last, remove)) return true;
    if (u.quitPending && InRange(WM_QUIT, first, last)) {
        *out = MSG{nullptr, WM_QUIT, (WPARAM)(intptr_t)u.quitCode, 0, Now(), POINT{0, 0}};
        if (remove) u.quitPending = false;
        return true;
    }
    if (TakeFrom(u.input, out, filter, first, last, remove)) return true;
    if (InRange(WM_PAINT, first, last)) {
        if (Window* w = NeedingPaint(filter)) { // stays until the window is validated
            *out = MSG{H(w), WM_PAINT, 0, 0, Now(), POINT{0, 0}};
            return true;
        }
    }
    return false;
}

// Must look at the same sources as TakeMessage, but without a filter; a source left out here would
// let WaitMessage wait with a message ready.
bool AnythingQueued() {
    State& u = U();
    return !u.posted.empty() || u.quitPending || !u.input.empty() || NeedingPaint(nullptr);
}

LRESULT DispatchInternal(const MSG* msg) {
    Window* w = Live(msg->hwnd);
    if (!w) return 0; // thread messages and messages for windows that are gone
    // Cleared before each dispatch, so a paint failure from an earlier message cannot excuse this
    // one from the check below.
    w->paintFailed = false;
    LRESULT r = Deliver(w, msg->message, msg->wParam, msg->lParam);
    // Alive comes first because the procedure may have destroyed the window. Hidden windows are
    // exempt, since NeedingPaint would not choose them again.
    if (msg->message == WM_PAINT && Alive(w) && w->needsPaint && Visible(w) && !w->paintFailed)
        Fatal("WM_PAINT for %s left the window invalid: Windows would send it again forever",
              HandleName(msg->hwnd).c_str());
    return r;
}

BOOL TranslateInternal(const MSG* msg) {
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WPARAM c = CharFor(msg->wParam);
        // The character joins the posted messages, which are read before input, so it arrives
        // ahead of the next key press still waiting there. The result is TRUE even if the key
        // types nothing.
        if (c)
            PostInternal(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c,
                         msg->lParam);
        return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace user32

// The vector grows as boxes open, so a reference to one of its elements may dangle after the next
// box; copy a record to keep it.
const std::vector<MessageBoxRecord>& MessageBoxes() {
    return user32::U().boxes;
}

// The handler is asked once per pass, counted from 0, and returns true to close the box. An empty
// function brings back the default, which closes on the first pass.
void SetMessageBoxHandler(std::function<bool(const MessageBoxRecord&, int pass)> handler) {
    user32::U().boxHandler = std::move(handler);
}

// Input has a queue of its own because it ranks below posted messages and quit in TakeMessage.
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    user32::U().input.push_back(MSG{hwnd, msg, wParam, lParam, Now(), POINT{0, 0}});
}

} // namespace host

using namespace host;
using namespace host::user32;

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Recorded before the failure check, so a call made to fail still shows up in the record.
    RecordMessage("SendMessageA", hwnd, msg, wParam, lParam);
    long long r = 0;
    // Not delivered: the window procedure is not called.
    if (Failing("SendMessageA", &r)) return (LRESULT)r;
    if (hwnd == reinterpret_cast<HWND>(0xFFFF)) Fatal("SendMessageA: broadcasts are not modelled");
    Window* w = Live(hwnd);
    if (!w) return 0;
    return Deliver(w, msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RecordMessage("PostMessageA", hwnd, msg, wParam, lParam);
    if (hwnd == reinterpret_cast<HWND>(0xFFFF)) Fatal("PostMessageA: broadcasts are not modelled");
    // A null window is allowed and makes a thread message, which DispatchInternal later ignores; a
    // handle that is not live is refused.
    if (hwnd && !Live(hwnd)) return FALSE;
    PostInternal(hwnd, msg, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    Record("PostQuitMessage(%d)", exitCode);
    // A flag rather than a queued message, so messages posted after this call are still read
    // before WM_QUIT. A second call just replaces the exit code.
    U().quitPending = true;
    U().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    Record("PeekMessageA(%s, 0x%04x, 0x%04x, 0x%x)", HandleName(hwnd).c_str(), first, last, remove);
    if (!msg) Fatal("PeekMessageA without a MSG");
    if (remove & ~(UINT)PM_REMOVE) Fatal("PeekMessageA: flags 0x%x are not modelled", remove);
    // Lets due events run first, so that whatever they queue can be found by this same call.
    PollEvents();
    return TakeMessage(msg, hwnd, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    Record("GetMessageA(%s, 0x%04x, 0x%04x)", HandleName(hwnd).c_str(), first, last);
    if (!msg) Fatal("GetMessageA without a MSG");
    long long r;
    if (Failing("GetMessageA", &r)) return (BOOL)r; // -1: an invalid window, or a bad MSG
    for (;;) {
        PollEvents();
        // WM_QUIT is copied to msg as well, so the caller can read the exit code from wParam after
        // FALSE.
        if (TakeMessage(msg, hwnd, first, last, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // Reached even with messages queued if the filter rejects them; they stay there while the
        // loop waits for one that matches.
        if (!WaitForEvents())
            Fatal("GetMessageA: the queue is empty and nothing is scheduled; it would wait "
                  "forever");
    }
}

BOOL WINAPI WaitMessage() {
    Record("WaitMessage()");
    long long r = 0;
    if (Failing("WaitMessage", &r)) return (BOOL)r;
    unsigned long long before = U().deliveries;
    for (;;) {
        PollEvents();
        // An event may call a window procedure directly and leave the queues empty; the changed
        // count ends the wait in that case too.
        if (AnythingQueued() || U().deliveries != before) return TRUE;
        if (!WaitForEvents())
            Fatal("WaitMessage: the queue is empty and nothing is scheduled; it would wait "
                  "forever");
    }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    RecordMessage("TranslateMessage", msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return TranslateInternal(msg);
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    RecordMessage("DispatchMessageA", msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return DispatchInternal(msg);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    Record("SendDlgItemMessageA(%s, %d, 0x%04x, %s, %s)", HandleName(dlg).c_str(), id, msg,
           Arg((uintptr_t)wParam).c_str(), Arg((uintptr_t)lParam).c_str());
    Window* d = Live(dlg);
    if (!d) return 0;
    // For a child window the menu field holds the control's id. Only direct children are searched,
    // and the first with the id gets the message.
    for (Window* w : U().windows)
        if (w->parent == d && (intptr_t)w->menu == id) return Deliver(w, msg, wParam, lParam);
    return 0; // no such control
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RecordMessage("DefWindowProcA", hwnd, msg, wParam, lParam);
    Window* w = Live(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The title is set here, so a window procedure that handles WM_NCCREATE without passing it
        // on does not get it from this step.
        if (cs && cs->lpszName) w->title = cs->lpszName;
        return TRUE;
    }
    case WM_NCACTIVATE:
        return TRUE;
    case WM_ACTIVATE: // activated and not minimised: the keyboard focus comes to it
        // The high word is non-zero for a minimised window, which gets no focus. The active window
        // is checked again because activation may have moved on before the message got here.
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && U().active == w) MoveFocus(w);
        return 0;
    case WM_MOUSEACTIVATE: // a child asks its parent first
        // The question climbs through parents that pass it on to this procedure, and the first
        // non-zero answer wins: a parent returning MA_NOACTIVATE (3) makes the child return 3.
        if (w->parent) {
            LRESULT answer = Deliver(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (answer) return answer;
        }
        return MA_ACTIVATE;
    case WM_SHOWWINDOW: // an owned pop-up follows its owner's minimise and restore
        if (!(w->style & WS_POPUP) || !w->owner) return 0;
        if (lParam == SW_PARENTCLOSING && !wParam && (w->style & WS_VISIBLE)) {
            w->style &= ~(DWORD)WS_VISIBLE;
            // Marks who did the hiding: when the owner reopens, only pop-ups hidden here come
            // back, and one the program hid itself stays hidden.
            w->hiddenByOwner = true;
            if (U().active == w) ActivateOther(w);
        } else if (lParam == SW_PARENTOPENING && wParam && w->hiddenByOwner) {
            w->hiddenByOwner = false;
            w->style |= WS_VISIBLE;
            w->needsPaint = w->needsErase = true;
        }
        return 0;
    case WM_CLOSE:
        // Closing destroys the window only if the message gets this far; a procedure that returns
        // without passing it on keeps its window.
        DestroyWindowInternal(w);
        return 0;
    case WM_SYSCOMMAND:
        // For example 0xF063 & 0xFFF0 is 0xF060, so it is still handled as SC_CLOSE.
        switch (wParam & 0xFFF0) { // the low four bits are the system's own
        case SC_CLOSE:
            // Goes through the window's own procedure instead of destroying it here, so the
            // program can still refuse to close.
            Deliver(w, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowInternal(w, SW_MINIMIZE);
            return 0;
        case SC_RESTORE:
            ShowInternal(w, SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    case WM_PAINT: {
        // The DC exists just for this call: it is passed on to validate the window, which keeps
        // DispatchInternal from finding it still invalid, and is deleted straight after.
        auto* dc = new Dc(Dc::Type::Window);
        dc->window = hwnd;
        // The handle is made from the Object base pointer, which need not have the same address as
        // the Dc, so the static_cast must come before the reinterpret_cast.
        ValidateForPaint(w, nullptr, reinterpret_cast<HDC>(static_cast<Object*>(dc)));
        delete dc;
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // nothing is filled: window DCs have no pixels
    default:
        return 0;
    }
}

namespace {

// The box takes activation from its owner while it is open (the application stays active)
// and gives it back as it closes.
struct BoxActivation {
    // Null when the box took no activation, because it had no owner or the owner was not active;
    // the destructor then does nothing.
    Window* owner;
    explicit BoxActivation(Window* o) : owner(o && U().active == o ? o : nullptr) {
        if (!owner) return;
        U().active = nullptr;
        Deliver(owner, WM_NCACTIVATE, FALSE, 0);
        // Checked again because the owner's procedure may have destroyed the window while handling
        // WM_NCACTIVATE.
        if (Alive(owner)) Deliver(owner, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, owner->minimized), 0);
        MoveFocus(nullptr); // the box has it
    }
    // Runs on every return from RunBox once the box is open, quit included. Activation goes back
    // only if the owner survives, nothing else became active meanwhile and the application is
    // still active.
    ~BoxActivation() {
        State& u = U();
        if (owner && Alive(owner) && !owner->destroying && !u.active && u.appActive)
            Activate(owner, WA_ACTIVE);
    }
};

// The box's modal loop, for either function: the record is already made.
int RunBox(const char* function, MessageBoxRecord record) {
    State& u = U();
    // Done before the record is stored, so a box with a dead owner leaves no entry. A null owner
    // is fine.
    if (record.owner && !Live(record.owner)) return 0; // ERROR_INVALID_WINDOW_HANDLE: no box
    record.function = function;
    u.boxes.push_back(std::move(record));
    // An index stays right when a nested box makes the vector grow; a reference might not.
    size_t index = u.boxes.size() - 1;
    BoxActivation activation(Live(u.boxes[index].owner));
    // Stops a handler that keeps answering false from looping forever.
    const int maxPasses = 10000;
    for (int pass = 0;; ++pass) {
        if (pass == maxPasses)
            Fatal("%s: the box is still open after %d passes", function, maxPasses);
        PollEvents();
        MSG msg;
        // No filter: while the box is open, messages for all the thread's windows are still
        // handled, and their procedures may open further boxes.
        while (TakeMessage(&msg, nullptr, 0, 0, true)) {
            if (msg.message == WM_QUIT) {
                // The box ends, and the quit goes back for the caller's own loop.
                u.quitPending = true;
                // Taking WM_QUIT cleared the pending flag, so both flag and code are set again;
                // without that the caller's loop would miss the quit.
                u.quitCode = (int)(intptr_t)msg.wParam;
                return IDOK;
            }
            TranslateInternal(&msg);
            DispatchInternal(&msg);
        }
        MessageBoxRecord shown = u.boxes[index]; // a nested box may move the vector
        bool closed = u.boxHandler ? u.boxHandler(shown, pass) : DefaultBoxHandler(shown, pass);
        if (closed) return IDOK;
        // The result is ignored: with nothing scheduled, the handler is simply asked again on the
        // next pass, up to the limit.
        if (!AnythingQueued()) WaitForEvents(); // wait for what comes next, if anything
    }
}

// Null gives an empty string. UTF-16 units are copied one by one, so the two halves of a surrogate
// pair stay together for the conversion.
std::string Utf8Of(LPCWSTR text) {
    std::u16string units;
    for (; text && *text; ++text)
        units += *text;
    return Utf8FromUtf16(units);
}

} // namespace

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Record("MessageBoxA(%s, \"%s\", \"%s\", 0x%x)", HandleName(owner).c_str(), text ? text : "",
           caption ? caption : "", type);
    // Failing fills r when it returns true, and r is read only then.
    long long r;
    if (Failing("MessageBoxA", &r)) return (int)r;
    // A null caption is shown as "Error" but written to the call record as an empty string, while
    // an empty caption stays empty in both.
    MessageBoxRecord box{owner, text ? text : "", caption ? caption : "Error", type, "", "", ""};
    box.shownText = Utf8FromAnsi(box.text);
    box.shownCaption = Utf8FromAnsi(box.caption);
    return RunBox("MessageBoxA", std::move(box));
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // Converted before recording, because the record needs the text in UTF-8 too.
    std::string shownText = Utf8Of(text);
    std::string shownCaption = caption ? Utf8Of(caption) : "Error";
    Record("MessageBoxW(%s, L\"%s\", L\"%s\", 0x%x)", HandleName(owner).c_str(), shownText.c_str(),
           caption ? shownCaption.c_str() : "", type);
    long long r;
    if (Failing("MessageBoxW", &r)) return (int)r;
    MessageBoxRecord box{owner, "", "", type, "", shownText, shownCaption};
    // The record also keeps a code page 932 form, so text from either function can be compared in
    // the same fields. Characters that page lacks do not survive, so shownText is the faithful
    // one.
    box.text = Cp932FromUtf8Lossy(shownText);
    box.caption = Cp932FromUtf8Lossy(shownCaption);
    return RunBox("MessageBoxW", std::move(box));
}
