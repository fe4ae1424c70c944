// Keyboard, cursor and joystick input of the stand-in.
#pragma once

#include "platform/host/win32_types.h"
