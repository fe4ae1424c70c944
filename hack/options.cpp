// Parsing the hack's options.
#include "hack/options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace hack {

const char kUsage[] =
    "usage: hanerukao [-window] [-root] [-window-id ID] [-fps] [-verbose] [-display NAME]\n"
    "\n"
    "Faces bouncing over black at 20 frames a second (跳ねる顔), a hack for XScreenSaver.\n"
    "  -window         in a window of its own, 640x480 (the default); a key or mouse\n"
    "                  button released, the mouse moved, Escape or the close button end it\n"
    "  -root           in the window XScreenSaver gives in $XSCREENSAVER_WINDOW, else the\n"
    "                  root window; runs until it is killed\n"
    "  -window-id ID   in that window (0x... or decimal); wins over -root\n"
    "  -fps            frames a second and load in a corner\n"
    "  -verbose        the program's debugger lines and X errors on standard error\n"
    "  -display NAME   the X display (default $DISPLAY)\n"
    "Every option may also be written with two dashes (--root).\n";

bool ParseWindowId(const std::string& text, unsigned long* id) {
    if (text.empty() || !isdigit((unsigned char)text[0])) return false;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    unsigned long v = strtoul(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (errno || !end || *end || end == text.c_str() + (hex ? 2 : 0) || v == 0) return false;
    *id = v;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* out, std::string* problem) {
    Options o;
    bool root = false, windowId = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string name = arg;
        if (name.compare(0, 2, "--") == 0)
            name = name.substr(2);
        else if (name.compare(0, 1, "-") == 0)
            name = name.substr(1);
        else {
            *problem = "unexpected argument \"" + arg + "\"";
            return false;
        }
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) {
                *problem = arg + " wants a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        if (name == "window") {
            // the default; -root or -window-id still win
        } else if (name == "root") {
            root = true;
        } else if (name == "window-id") {
            std::string v;
            if (!value(&v)) return false;
            if (!ParseWindowId(v, &o.windowId)) {
                *problem = "-window-id wants a window id (0x... or decimal), not \"" + v + "\"";
                return false;
            }
            windowId = true;
        } else if (name == "fps") {
            o.fps = true;
        } else if (name == "verbose") {
            o.verbose = true;
        } else if (name == "display") {
            if (!value(&o.display)) return false;
        } else if (name == "help" || name == "h") {
            o.help = true;
        } else {
            *problem = "unknown option " + arg;
            return false;
        }
    }
    o.where = windowId ? Where::WindowId : root ? Where::Root : Where::OwnWindow;
    *out = o;
    return true;
}

} // namespace hack
