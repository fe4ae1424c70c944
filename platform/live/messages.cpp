// Message boxes and debugger lines to a stream.
#include "platform/live/messages.h"

#include "platform/host/hostctl.h"

namespace live {
namespace {

std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

void ReportMessageBoxes(FILE* out) {
    host::SetMessageBoxHandler([out](const host::MessageBoxRecord& box, int) {
        fprintf(out, "hanerukao: %s: %s\n", box.shownCaption.c_str(),
                OneLine(box.shownText).c_str()); // as the box reads, in UTF-8
        fflush(out);
        return true; // OK
    });
}

void ReportDebugLines(FILE* out) {
    host::SetDebugOutputHandler([out](const std::string& line) {
        fprintf(out, "hanerukao: debug: %s\n", OneLine(host::Utf8FromCp932(line)).c_str());
        fflush(out);
    });
}

} // namespace live
