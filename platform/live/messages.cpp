// Message boxes and debugger lines to a stream.
#include "platform/live/messages.h"

#include "platform/host/hostctl.h"

#include <iconv.h>

namespace live {
namespace {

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

void ReportMessageBoxes(FILE* out) {
    host::SetMessageBoxHandler([out](const host::MessageBoxRecord& box, int) {
        fprintf(out, "hanerukao: %s: %s\n", Utf8FromCp932(box.caption).c_str(),
                OneLine(Utf8FromCp932(box.text)).c_str());
        fflush(out);
        return true; // OK
    });
}

void ReportDebugLines(FILE* out) {
    host::SetDebugOutputHandler([out](const std::string& line) {
        fprintf(out, "hanerukao: debug: %s\n", OneLine(Utf8FromCp932(line)).c_str());
        fflush(out);
    });
}

} // namespace live
