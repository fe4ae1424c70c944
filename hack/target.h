// The window the hack draws into, in the order a hack finds it: -window-id, then -root (the
// window in $XSCREENSAVER_WINDOW, else the root window), then a window of its own.
#pragma once

#include "hack/options.h"
#include "platform/live/x_connection.h"

#include <string>

namespace hack {

// `environmentWindow`: $XSCREENSAVER_WINDOW, or null. False with the problem when the window
// named does not exist or cannot be made.
bool ChooseTarget(Display* display, const Options& options, const char* environmentWindow,
                  live::XTarget* out, std::string* problem);

// Destroys the window of our own, if the target is one.
void ReleaseTarget(const live::XTarget& target);

} // namespace hack
