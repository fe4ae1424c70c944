// The live platform: the stand-in's model run on the machine's clock, with an X window as its
// screen and, for a window of our own, its keyboard and mouse. The front end opens the display
// and picks the window; Start installs the adapters, after which WinMain runs as on Windows.
#pragma once

#include "platform/live/x_connection.h"

#include <string>

namespace live {

struct Options {
    bool fps = false;     // frames a second and load drawn over the frame
    bool verbose = false; // debugger lines and X errors to standard error
};

// Installs the clock, the presenter on `target` and the source of its input; `wakeFd` becomes
// readable when the program is to close. Message boxes go to standard error (as UTF-8) and
// are answered OK. False, with the reason, when the window cannot be drawn on.
bool Start(const XTarget& target, const Options& options, int wakeFd, std::string* problem);
// Puts the deterministic seams back and lets go of the window's resources (the display itself
// is the caller's).
void Stop();
// Whether frames went through shared memory (for -verbose).
bool UsingSharedMemory();

} // namespace live
