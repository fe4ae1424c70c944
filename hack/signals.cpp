// The self-pipe of the close signals.
#include "hack/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace hack {
namespace {

int writeEnd = -1;

void OnSignal(int) {
    int saved = errno;
    char byte = 1;
    if (write(writeEnd, &byte, 1) < 0) {
        // the pipe is full: a close is already asked for
    }
    errno = saved;
}

} // namespace

int CatchCloseSignals() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    writeEnd = fds[1];
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocking wait ends and sees the pipe
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
    return fds[0];
}

} // namespace hack
