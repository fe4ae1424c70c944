// hanerukao: the screen saver as an XScreenSaver hack. Parses the options, opens the display,
// picks the window, turns the close signals into a close request, and runs the program's own
// WinMain with /s on the live platform; everything after that is the program's start-up.
#include "app/shell.h"
#include "hack/options.h"
#include "hack/resources.h"
#include "hack/signals.h"
#include "hack/target.h"
#include "platform/host/hostctl.h"
#include "platform/live/live.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool verbose = false;
bool ran = false;

// After static termination has released the program's objects (built before every other
// static, so destroyed after them): with -verbose, what is still alive.
struct ExitReport {
    ExitReport() = default;
    ExitReport(const ExitReport&) = delete;
    ExitReport& operator=(const ExitReport&) = delete;
    ~ExitReport() {
        if (!verbose || !ran) return;
        std::vector<std::string> alive = host::LiveObjectList();
        // One write: a daemon runs a hack per monitor on one log, and they end together.
        std::string line = "hanerukao: " + std::to_string(alive.size()) + " objects alive at exit";
        for (const std::string& o : alive)
            line += " " + o;
        line += "\n";
        fwrite(line.data(), 1, line.size(), stderr);
        fflush(stderr);
    }
};
__attribute__((init_priority(101))) ExitReport exitReport;

int Usage(const std::string& problem) {
    fprintf(stderr, "hanerukao: %s\n\n%s", problem.c_str(), hack::kUsage);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    hack::Options options;
    std::string problem;
    if (!hack::ParseOptions(argc, argv, &options, &problem)) return Usage(problem);
    if (options.help) {
        fputs(hack::kUsage, stdout);
        return 0;
    }
    verbose = options.verbose;
    int wakeFd = hack::CatchCloseSignals();

    Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
    if (!display) {
        fprintf(stderr, "hanerukao: cannot open display \"%s\"\n",
                XDisplayName(options.display.c_str()));
        return 1;
    }
    live::XTarget target;
    if (!hack::ChooseTarget(display, options, getenv("XSCREENSAVER_WINDOW"), &target, &problem)) {
        fprintf(stderr, "hanerukao: %s\n", problem.c_str());
        XCloseDisplay(display);
        return 1;
    }
    live::Options liveOptions;
    liveOptions.fps = options.fps;
    liveOptions.verbose = options.verbose;
    if (!live::Start(target, liveOptions, wakeFd, &problem)) {
        fprintf(stderr, "hanerukao: %s\n", problem.c_str());
        hack::ReleaseTarget(target);
        XCloseDisplay(display);
        return 1;
    }
    if (verbose)
        fprintf(stderr, "hanerukao: window 0x%lx (%s), %s\n", (unsigned long)target.window,
                target.foreign ? "someone else's" : "our own",
                live::UsingSharedMemory() ? "MIT-SHM" : "XPutImage");

    hack::RegisterResources();
    host::SetCommandLine({"/s"});
    ran = true;
    int result = WinMain(host::Instance(), nullptr, const_cast<LPSTR>("/s"), SW_SHOWNORMAL);

    bool lost = live::ConnectionLost();
    live::Stop();
    hack::ReleaseTarget(target);
    if (!lost) XCloseDisplay(display); // a lost connection is left as it is
    return result;
}
