// The event seam: scheduled actions on the virtual clock, or a live source.
#include "platform/host/events.h"

#include "platform/host/core.h"

namespace host {
namespace {
EventSource* installed = nullptr; // the GUI thread's, like the queue
// A fresh machine runs on the deterministic platform again.
const bool registered = [] {
    OnReset([] { installed = nullptr; });
    return true;
}();
} // namespace

void SetEventSource(EventSource* source) {
    installed = source;
}

void PollEvents() {
    if (installed)
        installed->Poll();
    else
        RunDueActions();
}

bool WaitForEvents() {
    if (installed) return installed->Wait();
    return RunNextAction();
}

} // namespace host
