// MCI command strings of the stand-in: every command journaled with its reply length and
// notify window; answers are scripted per command text.
#include "platform/host/core.h"
#include "platform/host/hostctl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

namespace host {
namespace {

struct Answer {
    MCIERROR result;
    bool writes;
    std::string reply;
    bool persistent;
};

struct MciState {
    std::map<std::string, std::vector<Answer>> answers;
    std::vector<MciCall> calls;
};

MciState& Mc() {
    static auto* m = new MciState;
    return *m;
}

const bool registered = [] {
    OnReset([] { Mc() = MciState{}; });
    return true;
}();

} // namespace

void AnswerMci(const std::string& command, MCIERROR result, const char* reply, bool persistent) {
    std::lock_guard<HostMutex> g(Lock());
    Mc().answers[command].push_back(
        Answer{result, reply != nullptr, reply ? reply : "", persistent});
}

const std::vector<MciCall>& MciCalls() {
    return Mc().calls;
}

} // namespace host

using namespace host;

MCIERROR WINAPI mciSendStringA(LPCSTR command, LPSTR reply, UINT replyLength, HWND notify) {
    std::lock_guard<HostMutex> g(Lock());
    std::string text = command ? command : "";
    Record("mciSendStringA(\"%s\", %s, %u, %s)", text.c_str(), reply ? "buf" : "0", replyLength,
           HandleName(notify).c_str());
    MciCall call;
    call.command = text;
    call.hasReply = reply != nullptr;
    call.replyLength = replyLength;
    call.notify = notify;
    if (reply && replyLength) call.replyBefore.assign(reply, strnlen(reply, replyLength));
    Mc().calls.push_back(call);
    auto it = Mc().answers.find(text);
    if (it == Mc().answers.end() || it->second.empty()) {
        // Nothing open under that name, answered as Wine does: no driver for cdaudio, no file
        // behind an alias, and an empty reply.
        if (reply && replyLength) reply[0] = '\0';
        bool cd = text.find(" cdaudio") != std::string::npos;
        return cd ? MCIERR_CANNOT_LOAD_DRIVER : MCIERR_EXTENSION_NOT_FOUND;
    }
    Answer a = it->second.front();
    if (!a.persistent) it->second.erase(it->second.begin());
    if (a.writes && reply && replyLength) {
        size_t n = std::min(a.reply.size(), (size_t)replyLength - 1);
        memcpy(reply, a.reply.data(), n);
        reply[n] = '\0';
    }
    return a.result;
}

int wsprintfA(LPSTR out, LPCSTR format, ...) {
    char text[1025];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n < 0) n = 0;
    if (n > 1024) n = 1024;
    memcpy(out, text, (size_t)n + 1);
    Record("wsprintfA(buf, \"%s\") = %d", format, n);
    return n;
}
