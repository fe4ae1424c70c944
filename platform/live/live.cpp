// Putting the live adapters in place.
#include "platform/live/live.h"

#include "platform/host/hostctl.h"
#include "platform/live/messages.h"
#include "platform/live/monotonic_clock.h"
#include "platform/live/x_events.h"
#include "platform/live/x_presenter.h"

#include <algorithm>
#include <cstdio>

namespace live {
namespace {

// Never destroyed: product statics may ask the time after main returns.
MonotonicClock& TheClock() {
    static auto* c = new MonotonicClock;
    return *c;
}
XPresenter presenter;
XEventSource source;

} // namespace

bool Start(const XTarget& target, const Options& options, int wakeFd, std::string* problem) {
    WatchConnection(target, options.verbose);
    if (!presenter.Open(target, options.fps, options.verbose, &TheClock(), problem)) return false;
    // The desktop the program starts on: the X screen (at least the program's 640x480) in the
    // depth that follows the window's.
    Screen* screen = DefaultScreenOfDisplay(target.display);
    host::SetDesktop(std::max(640, WidthOfScreen(screen)), std::max(480, HeightOfScreen(screen)),
                     presenter.ProgramDepth());
    host::SetJournaling(false);
    // A Linux machine has no retained-mode library: a 3D build ends its start with its message.
    host::SetLibraryPresent("d3drm.dll", false);
    ReportMessageBoxes(stderr);
    if (options.verbose) ReportDebugLines(stderr);
    source.Open(target, &presenter, &TheClock(), wakeFd);
    host::SetClock(&TheClock());
    TheClock().SetBeforeSleep([] { presenter.Flush(); }); // this thread runs the frames
    host::SetEventSource(&source);
    host::SetPresenter(&presenter);
    return true;
}

void Stop() {
    TheClock().SetBeforeSleep(nullptr);
    host::SetPresenter(nullptr);
    host::SetEventSource(nullptr);
    presenter.Close();
}

bool UsingSharedMemory() {
    return presenter.UsingSharedMemory();
}

} // namespace live
