// The long scripted scenario: the whole saver on the stand-in under thousands of seeded
// random events between frames (activation, minimise and restore, the menu loop, palette
// realisation, the display taken away and given back, lost surfaces, the mode switch key,
// monitors plugged in, moved and pulled out, the mouse over the covers along x alone and clicks
// on them, a failure injected now and then). After every recovery the live objects must be the
// start-up count plus what the state holds, and the scene must be on the primary again; the
// covers never hold the activation or the focus, show only while the saver runs full screen,
// and (unless a failure fired since they were last placed) sit exactly on the monitors but the
// primary. A
// failure that ends the program starts it again from WinMain and the stream goes on.
//
//   scenario [--seed N] [--events N] [--depth 8|16|24|32]
// Prints the seed and the event number of a failing run; exit 0 when every check held.
#include "app/framework.h"
#include "app/shell.h"
#include "display/cddraw.h"
#include "display/palette.h"
#include "images/images.h"
#include "input/input.h"
#include "platform/host/hostctl.h"
#include "scene/scene.h"
#include "tests/reliability/fault_table.h"
#include "tests/support/product_state.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

unsigned g_seed = 1; // a stream with restarts from WinMain among its events
int g_events = 3000;
int g_depth = 16;

std::mt19937 g_rng;
int g_event = 0; // events applied so far
const char* g_what = "start-up";
bool g_taken = false; // the display is with another program
bool g_away = false;  // another program is in front
bool g_minimised = false;
bool g_menu = false;
bool g_ending = false; // the last event asked the saver to close
int g_restarts = 0;
int g_recoveries = 0;
long long g_frames = 0;
int g_injected = 0;
int g_baseline = -1; // live objects after start-up minus what the state held then
int g_modeBpp = 0;   // the display mode's depth, as the recoveries saw it
int g_layout = 0;    // the monitors beside the primary, from kLayouts
int g_pending = 0;   // injected failures not fired yet, as last seen
bool g_fired = false; // an injected failure fired since the covers were last placed
int g_coverChecks = 0;

// Beside the 1024x768 primary, as they lie at its mode.
const std::vector<std::vector<RECT>> kLayouts = {
    {},
    {{1024, 0, 2048, 768}},
    {{-1280, 0, 0, 1024}, {1024, 0, 2048, 768}},
    {{0, -768, 1024, 0}, {0, 768, 1024, 1536}},
};
const int kPointerY = 300; // every move at this height: never a movement by the mouse rule

[[noreturn]] void Fail(const std::string& why) {
    if (getenv("SCENARIO_VERBOSE")) { // the journal since the last event, bulk calls left out
        for (const std::string& line : host::Journal())
            if (line.compare(0, 16, "GetAsyncKeyState") != 0 &&
                line.compare(0, 28, "IDirectDrawSurface::BltFast(") != 0)
                printf("  %s\n", line.c_str());
    }
    printf("scenario FAILED: seed %u, event %d (%s): %s\n", g_seed, g_event, g_what, why.c_str());
    fflush(stdout);
    _exit(1);
}

void OnAbort(int) {
    printf("scenario FAILED: seed %u, event %d (%s): the stand-in aborted (see above)\n", g_seed,
           g_event, g_what);
    fflush(stdout);
    _exit(1);
}

int Random(int n) {
    return (int)(g_rng() % (unsigned)n);
}

// Objects the program's state holds: the display's interfaces and clip region, the slots'
// surfaces and the main window.
int Held() {
    int n = 0;
    for (const void* p :
         {(const void*)g_DDraw.dd, (const void*)g_DDraw.primary, (const void*)g_DDraw.back,
          (const void*)g_DDraw.clipper, (const void*)g_DDraw.palette})
        n += p != nullptr;
    n += g_DDraw.clipRegion != nullptr;
    // The primary keeps a reference to the palette set on it, which may be an older one than
    // the display holds when a later SetPalette failed.
    if (g_DDraw.primary) {
        IDirectDrawPalette* attached = host::SurfacePalette(g_DDraw.primary);
        n += attached != nullptr && attached != g_DDraw.palette;
    }
    for (const ImageSlot& s : ImageSlots)
        n += s.surface != nullptr;
    n += IsWindow(AppState.hWnd) ? 1 : 0;
    for (HWND cover : Covers.windows)
        n += cover != nullptr;
    return n;
}

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// The covers' manners at any time, and where they sit once the saver runs full screen again.
void CheckCovers(bool recovered) {
    std::vector<std::string> shown;
    for (HWND cover : host::ListWindows(kCoverClassName)) {
        host::WindowInfo info;
        if (!host::GetWindowInfo(cover, &info)) continue;
        const DWORD manners = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        if ((info.exStyle & manners) != manners) Fail("a cover without its extended styles");
        if (cover == GetActiveWindow() || cover == host::ForegroundWindow() ||
            cover == host::FocusWindow())
            Fail("a cover holds the activation or the focus");
        if (info.style & WS_VISIBLE) shown.push_back(RectText(info.rect));
    }
    bool fullScreen = g_DDraw.ready == 1 && (g_DDraw.coopFlags & DDSCL_FULLSCREEN);
    if (!shown.empty() && (!AppState.active || !fullScreen))
        Fail("a cover shows while the saver is " +
             std::string(AppState.active ? "windowed" : "inactive"));
    if (!recovered || !fullScreen || g_fired) return;
    std::vector<RECT> monitors = host::MonitorRects();
    std::vector<std::string> others;
    for (size_t i = 1; i < monitors.size(); ++i)
        others.push_back(RectText(monitors[i]));
    std::sort(shown.begin(), shown.end());
    std::sort(others.begin(), others.end());
    if (shown != others) {
        std::string seen, wanted;
        for (const std::string& r : shown)
            seen += " " + r;
        for (const std::string& r : others)
            wanted += " " + r;
        Fail("covers at" + seen + ", the other monitors at" + wanted);
    }
    ++g_coverChecks;
}

int Count(const char* prefix) {
    return (int)host::JournalWith(prefix).size();
}

// A back buffer whose Restore failed (an injected failure; the result is not examined)
// stays lost until the next reactivation: frames fail quietly until then.
bool BackLost() {
    return host::SurfaceLost(g_DDraw.back);
}

bool Recovered() {
    return IsWindow(AppState.hWnd) && AppState.active == 1 && !g_taken && !g_away && !g_minimised &&
           !g_menu && g_DDraw.ready == 1 && !g_DDraw.paused && g_DDraw.primary &&
           !host::SurfaceLost(g_DDraw.primary) && g_DDraw.back && !BackLost();
}

bool ShowsSomething(const host::Image& img) {
    for (uint32_t p : img.pixels)
        if (p != 0) return true;
    return false;
}

// Checks the state the frames since the last event left, then clears the journal.
void CheckSinceLastEvent() {
    int flips = Count("IDirectDrawSurface::Flip(");
    g_frames += flips;
    // A failure may leave the covers short until they are next placed with nothing failing.
    if (host::FaultsPending() < g_pending)
        g_fired = true;
    else if (Count("GetSystemMetrics(80)") > 0)
        g_fired = false;
    g_pending = host::FaultsPending();
    CheckCovers(Recovered() && flips > 0);
    for (const std::string& line : host::Journal())
        if (line.compare(0, 6, "host: ") == 0) Fail("misuse: " + line);
    if (g_baseline < 0 && Recovered() && flips > 0) g_baseline = host::LiveObjects() - Held();
    if (g_baseline >= 0 && Recovered() && flips > 0) {
        ++g_recoveries;
        g_modeBpp = g_DDraw.bpp;
        int live = host::LiveObjects();
        if (live != g_baseline + Held()) {
            std::string list;
            for (const std::string& o : host::LiveObjectList())
                list += " " + o;
            Fail("live objects " + std::to_string(live) + ", expected " +
                 std::to_string(g_baseline) + " + " + std::to_string(Held()) + ":" + list);
        }
        if (ImageSlots[0].surface && !ShowsSomething(host::ScreenImage()))
            Fail("the scene is not on the primary after " + std::to_string(flips) + " frames");
    }
    host::ClearJournal();
}

void InjectFailure() {
    const auto& rows = reliability::FaultRows();
    const reliability::FaultRow& row = rows[(size_t)Random((int)rows.size())];
    const reliability::FailureResult& r = row.results[(size_t)Random((int)row.results.size())];
    host::FailCall(row.call, r.value, 1 + Random(5));
    g_pending = host::FaultsPending();
    ++g_injected;
}

void ScheduleNext();

void ApplyEvent() {
    CheckSinceLastEvent();
    if (g_event >= g_events) {
        // The closing key, again every half second: an injected failure may swallow a close
        // (a failed SendMessageA in RequestClose), and the program must still end on the next.
        static int closes = 0;
        if (!IsWindow(AppState.hWnd)) return;
        if (++closes > 5) Fail("still running after five closing keys");
        g_what = "the closing key";
        if (g_taken) host::GiveBackDisplay();
        if (g_away || g_taken) host::SwitchBack();
        if (g_minimised && IsWindow(AppState.hWnd)) host::Restore(AppState.hWnd);
        g_taken = g_away = g_minimised = false;
        if (IsWindow(AppState.hWnd)) host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
        g_ending = true;
        host::At(host::Time() + 500, ApplyEvent);
        return;
    }
    ++g_event;
    HWND w = AppState.hWnd;
    if (!IsWindow(w)) { // between a close and the restart
        ScheduleNext();
        return;
    }
    int pick = Random(100);
    // Coming back to the front while another program holds the display is left to the
    // event that gives it back.
    if (g_taken && pick < 32) pick = 99;
    if ((g_taken || g_away || g_minimised || g_menu) && Random(100) < 40) {
        g_what = "everything back";
        if (g_menu) PostMessageA(w, WM_EXITMENULOOP, 0, 0);
        if (g_taken) host::GiveBackDisplay();
        // Coming back may fail and close the saver: a window gone is not restored.
        if (g_minimised && IsWindow(w)) host::Restore(w);
        if (g_away || g_taken) host::SwitchBack();
        g_taken = g_away = g_minimised = g_menu = false;
    } else if (pick < 18) {
        g_what = g_away ? "switch back" : "switch away";
        if (g_away)
            host::SwitchBack(Random(2) == 1);
        else
            host::SwitchAway();
        g_away = !g_away;
    } else if (pick < 32) {
        g_what = g_minimised ? "restore" : "minimise";
        if (g_minimised)
            host::Restore(w);
        else
            host::Minimize(w);
        g_minimised = !g_minimised;
    } else if (pick < 44) {
        g_what = g_menu ? "menu loop ends" : "menu loop";
        PostMessageA(w, g_menu ? WM_EXITMENULOOP : WM_ENTERMENULOOP, 0, 0);
        g_menu = !g_menu;
    } else if (pick < 54) {
        g_what = "palette realisation";
        PostMessageA(w, WM_QUERYNEWPALETTE, 0, 0);
    } else if (pick < 72) {
        g_what = g_taken ? "display given back" : "display taken away";
        if (g_taken) {
            host::GiveBackDisplay();
            if (g_away) host::SwitchBack();
            g_away = false;
        } else {
            if (!g_away) host::SwitchAway();
            g_away = true;
            host::TakeDisplay();
        }
        g_taken = !g_taken;
    } else if (pick < 82) {
        g_what = "a surface lost";
        IDirectDrawSurface* s = Random(2) ? g_DDraw.primary : ImageSlots[0].surface;
        if (s) host::LoseSurface(s);
    } else if (pick < 90) {
        g_what = "mode switch key";
        host::PostInput(w, WM_SYSKEYUP, VK_RETURN, (LPARAM)(1u << 29 | 1u << 30 | 1u << 31));
    } else if (pick < 94) {
        g_what = "injected failure";
        InjectFailure();
    } else if (pick < 96) {
        g_what = "monitors changed";
        g_layout = Random((int)kLayouts.size());
        host::SetOtherMonitors(kLayouts[(size_t)g_layout]);
    } else if (pick < 98) {
        g_what = "the mouse along x";
        host::PointerTo(-1500 + Random(4000), kPointerY);
    } else if (pick < 99) {
        g_what = "a click";
        host::MoveCursor(-1500 + Random(4000), kPointerY);
        host::Click(Random(2) ? VK_LBUTTON : VK_RBUTTON);
    } else {
        g_what = "frames";
    }
    ScheduleNext();
}

void ScheduleNext() {
    host::At(host::Time() + 20 + (DWORD)Random(180), ApplyEvent);
}

int RunOnce() {
    host::SetDesktop(1024, 768, g_depth);
    g_layout = Random((int)kLayouts.size());
    host::SetOtherMonitors(kLayouts[(size_t)g_layout]);
    host::SetCommandLine({"/s"});
    g_fired = false;
    g_pending = 0;
    ScheduleNext();
    return WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--seed")) g_seed = (unsigned)strtoul(argv[i + 1], nullptr, 0);
        if (!strcmp(argv[i], "--events")) g_events = atoi(argv[i + 1]);
        if (!strcmp(argv[i], "--depth")) g_depth = atoi(argv[i + 1]);
    }
    signal(SIGABRT, OnAbort);
    g_rng.seed(g_seed);
    host::Reset();
    for (;;) {
        int rc = RunOnce();
        if (rc != 0) Fail("WinMain returned " + std::to_string(rc));
        CheckSinceLastEvent();
        ResetProductState(); // static termination
        std::string list;
        for (const std::string& o : host::LiveObjectList())
            if (o.compare(0, 7, "Window#") != 0) list += " " + o;
        if (!list.empty()) Fail("alive after termination:" + list);
        if (!host::TimerPeriods().empty()) Fail("a timer period still in force after WinMain");
        if (g_ending) break;
        if (getenv("SCENARIO_VERBOSE"))
            for (const host::MessageBoxRecord& box : host::MessageBoxes())
                printf("restart after event %d (%s): box \"%s\"\n", g_event, g_what,
                       box.text.c_str());
        // A failure closed the saver: it starts again, as the system would start it, with
        // the clock and the event stream going on.
        ++g_restarts;
        g_what = "restart";
        DWORD now = host::Time();
        host::Reset();
        host::SetTime(now);
        g_taken = g_away = g_minimised = g_menu = false;
        g_baseline = -1;
    }
    printf("scenario: seed %u, %d events on a %d-bit desktop (mode %d bits), %d injected "
           "failures, %d restarts, %d recoveries checked (%d with the covers' places), %lld "
           "frames, %u ms of virtual time\n",
           g_seed, g_event, g_depth, g_modeBpp, g_injected, g_restarts, g_recoveries, g_coverChecks,
           g_frames, host::Time());
    return 0;
}
