// The hack's command line, with XScreenSaver's conventions: every option as -x or --x.
#pragma once

#include <string>

namespace hack {

enum class Where { OwnWindow, Root, WindowId };

struct Options {
    Where where = Where::OwnWindow;
    unsigned long windowId = 0; // -window-id
    bool fps = false;
    bool verbose = false;
    std::string display; // -display; empty: $DISPLAY
    bool help = false;
};

// The options, or false with the problem for the usage message. -window-id wins over -root
// whatever their order: the settings program appends it to the --root command line.
bool ParseOptions(int argc, char** argv, Options* out, std::string* problem);

// A window id as XScreenSaver gives one: hexadecimal with 0x, else decimal.
bool ParseWindowId(const std::string& text, unsigned long* id);

extern const char kUsage[];

} // namespace hack
