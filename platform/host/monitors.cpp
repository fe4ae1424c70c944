// Monitors of the stand-in: the layout tests set, where the monitors lie in the primary's mode
// in force, the virtual screen, WM_DISPLAYCHANGE, EnumDisplayMonitors and GetMonitorInfoA.
#include "platform/host/monitors_model.h"
#include "platform/host/user32_model.h"

#include <algorithm>

namespace host {
namespace {

typedef std::lock_guard<HostMutex> Guard;

// A monitor's handle: the system's object, never the program's to release.
struct Monitor : Object {
    explicit Monitor(size_t i) : Object(Kind::Monitor, true), index(i) {}
    size_t index;         // 0: the primary
    bool retired = false; // a handle of an earlier layout names no monitor
};

struct MonitorState {
    std::vector<RECT> others;      // as they lie while the primary shows the desktop's mode
    std::vector<Monitor*> handles; // one per monitor, made when first asked for
    std::vector<Monitor*> retired; // kept until Reset, so that no new handle takes their place
};

MonitorState& M() {
    static auto* s = new MonitorState;
    return *s;
}

const bool registered = [] {
    OnReset([] {
        MonitorState& s = M();
        for (Monitor* m : s.handles)
            delete m;
        for (Monitor* m : s.retired)
            delete m;
        s = MonitorState{};
    });
    return true;
}();

const std::vector<Monitor*>& Handles() {
    MonitorState& s = M();
    if (s.handles.empty())
        for (size_t i = 0; i <= s.others.size(); ++i)
            s.handles.push_back(new Monitor(i));
    return s.handles;
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

} // namespace

std::vector<RECT> MonitorRects() {
    Guard g(Lock());
    ScreenMode now = CurrentScreenMode();
    const Desktop& desktop = GetDesktop();
    // Those right of the primary follow its right edge, those below its bottom edge.
    LONG dx = now.width - desktop.width;
    LONG dy = now.height - desktop.height;
    std::vector<RECT> out = {RECT{0, 0, now.width, now.height}};
    for (RECT r : M().others) {
        LONG x = r.left >= desktop.width ? dx : 0;
        LONG y = r.top >= desktop.height ? dy : 0;
        out.push_back(RECT{r.left + x, r.top + y, r.right + x, r.bottom + y});
    }
    return out;
}

RECT VirtualScreen() {
    std::vector<RECT> all = MonitorRects();
    RECT v = all.front();
    for (const RECT& r : all) {
        v.left = std::min(v.left, r.left);
        v.top = std::min(v.top, r.top);
        v.right = std::max(v.right, r.right);
        v.bottom = std::max(v.bottom, r.bottom);
    }
    return v;
}

bool MonitorMetric(int index, int* value) {
    RECT v = VirtualScreen();
    switch (index) {
    case SM_CMONITORS:
        *value = (int)MonitorRects().size();
        return true;
    case SM_XVIRTUALSCREEN:
        *value = v.left;
        return true;
    case SM_YVIRTUALSCREEN:
        *value = v.top;
        return true;
    case SM_CXVIRTUALSCREEN:
        *value = v.right - v.left;
        return true;
    case SM_CYVIRTUALSCREEN:
        *value = v.bottom - v.top;
        return true;
    default:
        return false;
    }
}

void DisplayChanged() {
    using namespace user32;
    ScreenMode m = CurrentScreenMode();
    std::vector<Window*> tops;
    for (Window* w : U().windows)
        if (!w->parent && !OtherProcess(w) && !w->destroying) tops.push_back(w);
    for (Window* w : tops) // Deliver skips a window a procedure destroyed meanwhile
        Deliver(w, WM_DISPLAYCHANGE, (WPARAM)m.bpp, MAKELPARAM(m.width, m.height));
}

namespace {

void SetLayout(const std::vector<RECT>& monitors) {
    const Desktop& d = GetDesktop();
    std::vector<RECT> placed = {RECT{0, 0, d.width, d.height}};
    for (const RECT& r : monitors) {
        if (Empty(r)) Fatal("SetOtherMonitors: the monitor %s is empty", Text(r).c_str());
        for (const RECT& p : placed)
            if (Overlap(r, p))
                Fatal("SetOtherMonitors: the monitor %s overlaps %s", Text(r).c_str(),
                      Text(p).c_str());
        placed.push_back(r);
    }
    MonitorState& s = M();
    for (Monitor* m : s.handles) {
        m->retired = true;
        s.retired.push_back(m);
    }
    s.handles.clear();
    s.others = monitors;
}

} // namespace

void SetOtherMonitors(const std::vector<RECT>& monitors) {
    {
        Guard g(Lock());
        SetLayout(monitors);
    }
    DisplayChanged(); // as after a monitor is plugged in, pulled out or moved
}

} // namespace host

using namespace host;

BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
    Record("EnumDisplayMonitors(%s, %s)", HandleName(dc).c_str(), clip ? "rect" : "0");
    long long r;
    if (Failing("EnumDisplayMonitors", &r)) return (BOOL)r;
    if (dc || clip) Fatal("EnumDisplayMonitors with a DC or a clip rectangle is not modelled");
    if (!proc) return FALSE;
    std::vector<HMONITOR> handles;
    std::vector<RECT> rects;
    {
        Guard g(Lock());
        for (Monitor* m : Handles())
            handles.push_back(reinterpret_cast<HMONITOR>(static_cast<Object*>(m)));
        rects = MonitorRects();
    }
    for (size_t i = 0; i < handles.size(); ++i) {
        RECT shown = rects[i]; // the procedure's own copy
        if (!proc(handles[i], nullptr, &shown, data)) return FALSE;
    }
    return TRUE;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    Record("GetMonitorInfoA(%s, %u)", HandleName(monitor).c_str(), info ? info->cbSize : 0u);
    long long r;
    if (Failing("GetMonitorInfoA", &r)) return (BOOL)r;
    if (!info) return FALSE;
    if (info->cbSize != sizeof(MONITORINFO)) {
        if (info->cbSize == sizeof(MONITORINFO) + 32)
            Fatal("GetMonitorInfoA: MONITORINFOEXA is not modelled");
        return FALSE;
    }
    Guard g(Lock());
    Monitor* m = FindAs<Monitor>(monitor, Kind::Monitor);
    if (!m || m->retired) return FALSE; // ERROR_INVALID_MONITOR_HANDLE
    std::vector<RECT> rects = MonitorRects();
    info->rcMonitor = rects[m->index];
    info->rcWork = rects[m->index]; // no task bar
    info->dwFlags = m->index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
