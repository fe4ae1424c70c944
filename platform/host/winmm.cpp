// The multimedia clock of the stand-in.
#include "platform/host/core.h"

DWORD WINAPI timeGetTime() { return host::Now(); }
