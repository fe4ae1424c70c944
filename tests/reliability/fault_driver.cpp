// The fault sweep's driver: one whole run of the screen saver on the stand-in per process,
// with at most one platform call armed to fail, checked after static termination.
//
//   fault_driver --points           the clean run; prints one failure point a line
//                                   ("CALL NTH RESULT-NAME VALUE"), then the call names
//                                   found in neither table as "uncovered CALL" (exit 1 then)
//   fault_driver CALL NTH VALUE     the run with the NTH call of CALL returning VALUE
//   fault_driver --under CALL NTH VALUE (--points | CALL NTH VALUE)
//                                   the same on a run where that failure is armed first: one
//                                   that the program reports, so that the calls of its report
//                                   (the box and its texts) are made and can be driven
//
// A run starts the saver with /s on a 16-bit desktop with a monitor on either side (so that
// the covers over them are made, placed, hidden and placed again), moves the mouse over one
// of them along x alone, shows a few seconds of frames, takes
// the display away while another program is in front and gives it back (the surfaces are
// restored), does so again with surfaces the driver cannot restore (the display is built anew),
// and closes on a key. Calls of that rebuild have their own occurrences driven besides those
// of the whole run.
// It passes when WinMain returns 0 within the bound of virtual time (a second close is sent
// once, for failures that swallow the first), the armed fault fired, the journal shows no
// misuse, every message box text is valid CP932 and shown once, no object of the stand-in is
// alive after static termination and no timer period is still in force. Under an armed
// failure the run must also ask for its one box exactly once, whatever else fails.
#include "app/framework.h"
#include "app/shell.h"
#include "platform/host/hostctl.h"
#include "tests/reliability/fault_table.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr DWORD kMouse = 600;        // the mouse over a cover, along x alone: no movement
constexpr DWORD kTakeAway = 800;     // another program takes the display
constexpr DWORD kGiveBack = 1200;    // and gives it back
constexpr DWORD kTakeAgain = 1500;   // again, and now the surfaces cannot be restored
constexpr DWORD kRebuild = 1900;     // given back: the display is built anew
constexpr DWORD kClose = 2500;       // a key goes down and up: the saver ends
constexpr DWORD kSecondClose = 6000; // still running: a second close
constexpr DWORD kBound = 9000;       // still running after that: a hang

// Plain storage: static termination destroys std::string globals before the check runs.
char g_armed[512] = "clean run";
bool g_faultArmed = false;
bool g_under = false; // a reported failure armed beneath the point
bool g_pointsMode = false;
bool g_finished = false; // WinMain returned
int g_exitCode = -1;
bool g_secondClose = false;
// The journal lines of the give-back that rebuilds the display: [from, to).
size_t g_rebuildFrom = 0;
size_t g_rebuildTo = 0;

std::string CallName(const std::string& line) {
    size_t paren = line.find('(');
    return paren == std::string::npos ? line : line.substr(0, paren);
}

bool ValidCp932(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == (iconv_t)-1) return false;
    std::string in = bytes;
    std::vector<char> out(in.size() * 4 + 4);
    char* ip = in.data();
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    bool ok = iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 && il == 0;
    iconv_close(cd);
    return ok;
}

[[noreturn]] void Fail(const std::string& why) {
    printf("FAIL %s: %s\n", g_armed, why.c_str());
    fflush(stdout);
    _exit(2);
}

void Schedule() {
    host::At(kMouse, [] { host::PointerTo(1500, 300); });
    host::At(kMouse + 100, [] { host::PointerTo(1600, 300); });
    host::At(kTakeAway, [] {
        host::SwitchAway();
        host::TakeDisplay();
    });
    host::At(kGiveBack, [] {
        host::GiveBackDisplay();
        host::SwitchBack(true);
    });
    host::At(kTakeAgain, [] {
        host::SetSurfaceRestoreFails(true);
        host::SwitchAway();
        host::TakeDisplay();
    });
    host::At(kRebuild, [] {
        if (g_pointsMode) g_rebuildFrom = host::Journal().size();
        host::GiveBackDisplay();
        host::SwitchBack(true);
        host::SetSurfaceRestoreFails(false);
        if (g_pointsMode) g_rebuildTo = host::Journal().size();
    });
    host::At(kClose, [] { host::SetKey(VK_SPACE, true); });
    host::At(kClose + 50, [] { host::SetKey(VK_SPACE, false); });
    host::At(kSecondClose, [] {
        if (g_finished || !IsWindow(AppState.hWnd)) return;
        g_secondClose = true;
        host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    host::At(kBound, [] {
        if (!g_finished)
            Fail("still running after " + std::to_string(kBound) + " ms of virtual time");
    });
}

int ListPoints();

// After every static destructor of the program: what a process leaves behind.
__attribute__((destructor)) void CheckAfterStaticTermination() {
    if (!g_finished) return; // not a run, or one that failed already
    if (g_exitCode != 0) Fail("WinMain returned " + std::to_string(g_exitCode));
    if (g_faultArmed && host::FaultsPending() > 0)
        Fail("the fault never fired (does the stand-in fail this call?)");
    if (g_under) {
        size_t asked =
            host::JournalWith("MessageBoxA(").size() + host::JournalWith("MessageBoxW(").size();
        if (asked != 1) Fail("the report asked for " + std::to_string(asked) + " boxes, not 1");
    }
    // Windows are left out: the system destroys a thread's windows when it ends, and a
    // start-up that fails after CreateMainWindow returns with the window still there.
    std::string list;
    for (const std::string& o : host::LiveObjectList())
        if (o.compare(0, 7, "Window#") != 0) list += " " + o;
    if (!list.empty()) Fail("alive after static termination:" + list);
    if (!host::TimerPeriods().empty())
        Fail("a timer period of " + std::to_string(host::TimerPeriods().front()) +
             " ms still in force");
    for (const std::string& line : host::Journal())
        if (line.compare(0, 6, "host: ") == 0) Fail("misuse: " + line);
    std::map<std::string, int> shown;
    for (const host::MessageBoxRecord& box : host::MessageBoxes()) {
        if (!ValidCp932(box.text)) Fail("a message box text is not CP932");
        if (++shown[box.text] > 1) Fail("a message shown twice");
    }
    if (g_pointsMode) _exit(ListPoints());
    printf("ok %s: %zu message(s)%s\n", g_armed, host::MessageBoxes().size(),
           g_secondClose ? ", ended on the second close" : "");
    fflush(stdout);
}

struct Point {
    std::string call;
    int nth = 0;
    long long value = 0;
};
Point g_base; // the failure armed beneath, under --under

// The whole run, with the `nth` next call of `call` failing when one is given.
int RunSaver(const std::string& call = "", int nth = 0, long long value = 0) {
    host::Reset();
    host::SetDesktop(1024, 768, 16);
    host::SetOtherMonitors({{-1280, 0, 0, 1024}, {1024, 0, 2048, 768}});
    host::SetCommandLine({"/s"});
    Schedule();
    if (g_under) host::FailCall(g_base.call, g_base.value, g_base.nth);
    if (!call.empty()) host::FailCall(call, value, nth);
    int rc = WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    g_faultArmed = g_under || !call.empty();
    g_finished = true;
    g_exitCode = rc;
    return rc;
}

// The occurrences driven for a call made `count` times: every one while they are few (each is
// likely a call site of its own), else the first, the second and a late one.
std::vector<int> Occurrences(int count) {
    std::vector<int> out;
    if (count <= 8) {
        for (int n = 1; n <= count; ++n)
            out.push_back(n);
        return out;
    }
    return {1, 2, count - count / 4};
}

// The clean run's calls, static termination's included, against the tables.
int ListPoints() {
    std::map<std::string, int> counts;
    std::map<std::string, std::vector<int>> inRebuild; // occurrences during the rebuild
    std::vector<std::string> order;
    const std::vector<std::string> journal = host::Journal();
    for (size_t i = 0; i < journal.size(); ++i) {
        const std::string& line = journal[i];
        if (line.compare(0, 6, "host: ") == 0) continue; // the destructor check reports it
        std::string name = CallName(line);
        if (counts[name]++ == 0) order.push_back(name);
        if (i >= g_rebuildFrom && i < g_rebuildTo) inRebuild[name].push_back(counts[name]);
    }
    if (g_under) {
        if (host::MessageBoxes().size() != 1) Fail("the run under the failure showed no box");
    } else {
        if (!host::MessageBoxes().empty()) Fail("the clean run showed a message");
        if (g_secondClose) Fail("the clean run needed a second close");
        if (host::JournalFind("DirectDrawCreate", (int)g_rebuildFrom) < 0 ||
            host::JournalFind("DirectDrawCreate", (int)g_rebuildFrom) >= (int)g_rebuildTo)
            Fail("the clean run did not build the display anew");
    }
    int uncovered = 0;
    for (const std::string& name : order) {
        const reliability::FaultRow* row = reliability::FindRow(name);
        if (row) {
            std::vector<int> driven = Occurrences(counts[name]);
            const std::vector<int>& rebuild = inRebuild[name];
            for (int k : Occurrences((int)rebuild.size()))
                driven.push_back(rebuild[(size_t)k - 1]);
            std::sort(driven.begin(), driven.end());
            driven.erase(std::unique(driven.begin(), driven.end()), driven.end());
            for (int nth : driven)
                for (const reliability::FailureResult& r : row->results)
                    printf("%s %d %s %lld\n", name.c_str(), nth, r.name, r.value);
        } else if (!reliability::FindExclusion(name)) {
            printf("uncovered %s %d\n", name.c_str(), counts[name]);
            ++uncovered;
        } else {
            printf("excluded %s %d\n", name.c_str(), counts[name]);
        }
    }
    fflush(stdout);
    return uncovered ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    std::string under;
    if (argc >= 5 && strcmp(argv[1], "--under") == 0) {
        g_under = true;
        g_base = Point{argv[2], atoi(argv[3]), strtoll(argv[4], nullptr, 0)};
        under = std::string(" under ") + argv[2] + " #" + argv[3] + " -> " + argv[4];
        argc -= 4;
        argv += 4;
    }
    if (argc == 2 && strcmp(argv[1], "--points") == 0) {
        g_pointsMode = true;
        snprintf(g_armed, sizeof g_armed, "clean run%s", under.c_str());
        return RunSaver(); // the points are listed after static termination
    }
    if (argc != 4) {
        fprintf(stderr, "usage: %s [--under CALL NTH VALUE] (--points | CALL NTH VALUE)\n",
                program);
        return 64;
    }
    snprintf(g_armed, sizeof g_armed, "%s #%s -> %s%s", argv[1], argv[2], argv[3], under.c_str());
    return RunSaver(argv[1], atoi(argv[2]), strtoll(argv[3], nullptr, 0));
}
