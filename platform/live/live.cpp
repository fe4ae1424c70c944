// Putting the live adapters in place.
#include "platform/live/live.h"

#include "platform/host/hostctl.h"
#include "platform/live/monotonic_clock.h"
#include "platform/live/x_events.h"
#include "platform/live/x_presenter.h"

#include <iconv.h>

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

std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

std::string Utf8FromCp932(const std::string& cp932) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == (iconv_t)-1) return cp932;
    std::string out(cp932.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(cp932.data());
    size_t inLeft = cp932.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == (size_t)-1) return cp932;
    out.resize(out.size() - outLeft);
    return out;
}

bool Start(const XTarget& target, const Options& options, int wakeFd, std::string* problem) {
    WatchConnection(target, options.verbose);
    if (!presenter.Open(target, options.fps, options.verbose, &TheClock(), problem)) return false;
    // The desktop the program starts on: the X screen (at least the program's 640x480) in the
    // depth that follows the window's.
    Screen* screen = DefaultScreenOfDisplay(target.display);
    host::SetDesktop(std::max(640, WidthOfScreen(screen)), std::max(480, HeightOfScreen(screen)),
                     presenter.ProgramDepth());
    host::SetJournaling(false);
    host::SetMessageBoxHandler([](const host::MessageBoxRecord& box, int) {
        fprintf(stderr, "hanerukao: %s: %s\n", Utf8FromCp932(box.caption).c_str(),
                OneLine(Utf8FromCp932(box.text)).c_str());
        fflush(stderr);
        return true; // OK
    });
    if (options.verbose)
        host::SetDebugOutputHandler([](const std::string& line) {
            fprintf(stderr, "hanerukao: debug: %s\n", OneLine(Utf8FromCp932(line)).c_str());
            fflush(stderr);
        });
    source.Open(target, &presenter, &TheClock(), wakeFd);
    host::SetClock(&TheClock());
    host::SetEventSource(&source);
    host::SetPresenter(&presenter);
    return true;
}

void Stop() {
    host::SetPresenter(nullptr);
    host::SetEventSource(nullptr);
    presenter.Close();
}

bool UsingSharedMemory() {
    return presenter.UsingSharedMemory();
}

} // namespace live
