// Windows multimedia pieces of the stand-in: the millisecond clock (joysticks: input.h).
#pragma once

#include "platform/host/win32_types.h"

DWORD WINAPI timeGetTime();
