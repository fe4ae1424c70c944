// Keyboard, cursor and joysticks of the stand-in: a scripted key table read by
// GetAsyncKeyState, a cursor held inside the desktop and the ClipCursor rectangle, and up to
// 16 joysticks behind the winmm calls.
#include "platform/host/core.h"
#include "platform/host/hostctl.h"
#include "platform/host/monitors_model.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace host {
namespace {

constexpr int kKeys = 256;
constexpr UINT kJoysticks = 16;
constexpr DWORD kCentre = 0x7FFF;

// A key's state: down, and went down since the last GetAsyncKeyState of it (bit 0 of the
// answer). Atomic, so that a poll with no line to journal and no fault to fire needs no lock;
// changes are made under the lock, and the poll clears only the second bit.
constexpr uint8_t kDown = 1;
constexpr uint8_t kPressedSinceRead = 2;
std::atomic<uint8_t> keys[kKeys];

struct Joystick {
    bool plugged = false;
    DWORD x = kCentre;
    DWORD y = kCentre;
    DWORD buttons = 0;
};

struct InputState {
    POINT cursor = {0, 0};
    bool clipped = false;
    RECT clip = {0, 0, 0, 0};
    UINT joyDevices = kJoysticks;
    Joystick joysticks[kJoysticks];
};

InputState& I() {
    static auto* s = new InputState;
    return *s;
}

// The point of `r` nearest to `p`, right and bottom edges excluded.
POINT Into(POINT p, const RECT& r) {
    p.x = std::max<LONG>(r.left, std::min<LONG>(p.x, std::max<LONG>(r.left, r.right - 1)));
    p.y = std::max<LONG>(r.top, std::min<LONG>(p.y, std::max<LONG>(r.top, r.bottom - 1)));
    return p;
}

// Where the cursor may be: on a monitor (the nearest one), inside the clip rectangle.
POINT Confine(POINT p) {
    POINT best = p;
    long long nearest = -1;
    for (const RECT& r : MonitorRects()) {
        POINT q = Into(p, r);
        long long dx = q.x - p.x, dy = q.y - p.y;
        long long d = dx * dx + dy * dy;
        if (nearest < 0 || d < nearest) {
            nearest = d;
            best = q;
        }
    }
    return I().clipped ? Into(best, I().clip) : best;
}

void ResetInput() {
    for (std::atomic<uint8_t>& k : keys)
        k.store(0, std::memory_order_release);
    InputState& s = I();
    s = InputState{};
    Desktop d; // the default desktop Reset restores
    s.cursor = POINT{d.width / 2, d.height / 2};
}

const bool registered = [] {
    ResetInput();
    OnReset(ResetInput);
    return true;
}();

std::atomic<uint8_t>& KeyAt(int vk) {
    if (vk < 0 || vk >= kKeys) Fatal("virtual-key code %d outside 0..255", vk);
    return keys[vk];
}

// GetAsyncKeyState's answer from the key table; bit 0 is cleared as it is read.
SHORT ReadKey(int vk) {
    if (vk < 0 || vk >= kKeys) return 0;
    std::atomic<uint8_t>& k = keys[vk];
    uint8_t state = k.load(std::memory_order_acquire);
    if (state & kPressedSinceRead) state = k.fetch_and((uint8_t)~kPressedSinceRead);
    return (SHORT)(((state & kDown) ? 0x8000u : 0u) | ((state & kPressedSinceRead) ? 1u : 0u));
}

Joystick* JoystickAt(UINT id) {
    if (id >= kJoysticks) Fatal("joystick id %u outside the 16 the stand-in models", id);
    return &I().joysticks[id];
}

// The first check every joystick call makes: driver, id, cable. JOYERR_NOERROR when the
// joystick at `id` can answer.
MMRESULT JoystickStatus(UINT_PTR id, MMRESULT whenUnplugged) {
    InputState& s = I();
    if (s.joyDevices == 0) return MMSYSERR_NODRIVER;
    if (id >= s.joyDevices) return JOYERR_PARMS;
    if (id >= kJoysticks || !s.joysticks[id].plugged) return whenUnplugged;
    return JOYERR_NOERROR;
}

DWORD CountBits(DWORD v) {
    DWORD n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

} // namespace

void SetKey(int vk, bool down) {
    std::lock_guard<HostMutex> g(Lock());
    std::atomic<uint8_t>& k = KeyAt(vk);
    uint8_t was = k.load(std::memory_order_acquire), now;
    do {
        now = down ? (uint8_t)(was | kDown | ((was & kDown) ? 0 : kPressedSinceRead))
                   : (uint8_t)(was & ~kDown);
    } while (!k.compare_exchange_weak(was, now));
}

void TapKey(int vk) {
    std::lock_guard<HostMutex> g(Lock());
    std::atomic<uint8_t>& k = KeyAt(vk);
    if (k.load(std::memory_order_acquire) & kDown) Fatal("TapKey(%d): the key is held down", vk);
    k.fetch_or(kPressedSinceRead);
}

bool KeyIsDown(int vk) {
    std::lock_guard<HostMutex> g(Lock());
    return (KeyAt(vk).load(std::memory_order_acquire) & kDown) != 0;
}

void MoveCursor(int x, int y) {
    std::lock_guard<HostMutex> g(Lock());
    I().cursor = Confine(POINT{x, y});
}

POINT CursorPosition() {
    std::lock_guard<HostMutex> g(Lock());
    return Confine(I().cursor);
}

bool CursorClip(RECT* rect) {
    std::lock_guard<HostMutex> g(Lock());
    if (I().clipped && rect) *rect = I().clip;
    return I().clipped;
}

void SetJoystickDriver(UINT devices) {
    std::lock_guard<HostMutex> g(Lock());
    I().joyDevices = devices;
}

void PlugJoystick(UINT id, bool plugged) {
    std::lock_guard<HostMutex> g(Lock());
    Joystick* j = JoystickAt(id);
    *j = Joystick{};
    j->plugged = plugged;
}

void SetJoystickPosition(UINT id, DWORD x, DWORD y) {
    std::lock_guard<HostMutex> g(Lock());
    Joystick* j = JoystickAt(id);
    j->x = x;
    j->y = y;
}

void SetJoystickButtons(UINT id, DWORD buttons) {
    std::lock_guard<HostMutex> g(Lock());
    JoystickAt(id)->buttons = buttons;
}

} // namespace host

using namespace host;

// Called for every key every frame: with no line to journal and no fault to fire it is a read
// of the key table and nothing more.
SHORT WINAPI GetAsyncKeyState(int vk) {
    if (!Journaling() && !FaultsScheduled()) return ReadKey(vk);
    std::lock_guard<HostMutex> g(Lock());
    Record("GetAsyncKeyState(%d)", vk);
    long long failed = 0;
    if (Failing("GetAsyncKeyState", &failed)) return (SHORT)failed;
    return ReadKey(vk);
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    std::lock_guard<HostMutex> g(Lock());
    Record("GetCursorPos()");
    long long r;
    if (Failing("GetCursorPos", &r)) return (BOOL)r;
    if (!point) Fatal("GetCursorPos without a point");
    *point = Confine(I().cursor);
    return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
    std::lock_guard<HostMutex> g(Lock());
    if (rect)
        Record("ClipCursor(%d, %d, %d, %d)", (int)rect->left, (int)rect->top, (int)rect->right,
               (int)rect->bottom);
    else
        Record("ClipCursor(0)");
    long long r;
    if (Failing("ClipCursor", &r)) return (BOOL)r;
    InputState& s = I();
    if (!rect) {
        s.clipped = false;
        return TRUE;
    }
    // The rectangle is kept as it lies on the virtual screen; the cursor moves inside at once.
    RECT v = VirtualScreen();
    RECT c = {std::max<LONG>(rect->left, v.left), std::max<LONG>(rect->top, v.top),
              std::min<LONG>(rect->right, v.right), std::min<LONG>(rect->bottom, v.bottom)};
    s.clip = c;
    s.clipped = true;
    s.cursor = Confine(s.cursor);
    return TRUE;
}

UINT WINAPI joyGetNumDevs() {
    std::lock_guard<HostMutex> g(Lock());
    Record("joyGetNumDevs()");
    long long r;
    if (Failing("joyGetNumDevs", &r)) return (UINT)r;
    return I().joyDevices;
}

MMRESULT WINAPI joyGetDevCapsA(UINT_PTR id, LPJOYCAPSA caps, UINT size) {
    std::lock_guard<HostMutex> g(Lock());
    Record("joyGetDevCapsA(%lu, %u)", (unsigned long)id, size);
    long long r;
    if (Failing("joyGetDevCapsA", &r)) return (MMRESULT)r;
    if (!caps || size != sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
    MMRESULT status = JoystickStatus(id, JOYERR_PARMS);
    if (status != JOYERR_NOERROR) return status;
    JOYCAPSA c;
    memset(&c, 0, sizeof c);
    c.wMid = 1;
    c.wPid = 1;
    strcpy(c.szPname, "Host joystick");
    c.wXmax = c.wYmax = c.wZmax = 0xFFFF;
    c.wNumButtons = 8;
    c.wPeriodMin = 10;
    c.wPeriodMax = 1000;
    c.wMaxAxes = 6;
    c.wNumAxes = 2;
    c.wMaxButtons = 32;
    strcpy(c.szRegKey, "DINPUT.DLL");
    *caps = c;
    return JOYERR_NOERROR;
}

MMRESULT WINAPI joyGetPos(UINT id, LPJOYINFO info) {
    std::lock_guard<HostMutex> g(Lock());
    Record("joyGetPos(%u)", id);
    long long r;
    if (Failing("joyGetPos", &r)) return (MMRESULT)r;
    if (!info) return MMSYSERR_INVALPARAM;
    MMRESULT status = JoystickStatus(id, JOYERR_UNPLUGGED);
    if (status != JOYERR_NOERROR) return status;
    const Joystick& j = I().joysticks[id];
    info->wXpos = j.x;
    info->wYpos = j.y;
    info->wZpos = kCentre;
    info->wButtons = j.buttons & 0xF; // buttons 1 to 4 only
    return JOYERR_NOERROR;
}

MMRESULT WINAPI joyGetPosEx(UINT id, LPJOYINFOEX info) {
    std::lock_guard<HostMutex> g(Lock());
    Record("joyGetPosEx(%u, %u, %#x)", id, info ? info->dwSize : 0u, info ? info->dwFlags : 0u);
    long long r;
    if (Failing("joyGetPosEx", &r)) return (MMRESULT)r;
    if (!info || info->dwSize != sizeof(JOYINFOEX)) return MMSYSERR_INVALPARAM;
    MMRESULT status = JoystickStatus(id, JOYERR_UNPLUGGED);
    if (status != JOYERR_NOERROR) return status;
    // Only what dwFlags asks for is written.
    const Joystick& j = I().joysticks[id];
    DWORD f = info->dwFlags;
    if (f & JOY_RETURNX) info->dwXpos = j.x;
    if (f & JOY_RETURNY) info->dwYpos = j.y;
    if (f & JOY_RETURNZ) info->dwZpos = kCentre;
    if (f & JOY_RETURNR) info->dwRpos = kCentre;
    if (f & JOY_RETURNU) info->dwUpos = kCentre;
    if (f & JOY_RETURNV) info->dwVpos = kCentre;
    if (f & JOY_RETURNPOV) info->dwPOV = JOY_POVCENTERED;
    if (f & JOY_RETURNBUTTONS) {
        info->dwButtons = j.buttons;
        info->dwButtonNumber = CountBits(j.buttons);
    }
    return JOYERR_NOERROR;
}
