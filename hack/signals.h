// SIGTERM, SIGINT and SIGHUP as a close request: the handler only writes a byte into a pipe
// whose other end the live platform's waiting primitive watches.
#pragma once

namespace hack {

// Installs the handlers; the read end of the pipe, or -1 when it cannot be made.
int CatchCloseSignals();

} // namespace hack
