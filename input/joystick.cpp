// Joysticks 0 and 1: probed once at start, then polled through JOYINFOEX into the key machine.
#include "input/input.h"

JoystickState Joysticks[2];

static_assert(sizeof(JOYCAPSA) == 404, "joyGetDevCapsA is given 404 bytes");
static_assert(sizeof(JOYINFOEX) == 52, "joyGetPosEx is given dwSize 52");

namespace {

// Centre is near 0x8000; up and left need 0x1000 of travel, down and right none.
const DWORD kLowThreshold = 0x7000;
const DWORD kHighThreshold = 0x8000;

void Feed(KeyState* state, int down) {
    *state = NextKeyState(*state, down);
}

} // namespace

void DetectJoysticks() {
    Joysticks[0].present = ProbeJoystick(JOYSTICKID1);
    Joysticks[1].present = ProbeJoystick(JOYSTICKID2);
}

int ProbeJoystick(UINT id) {
    // Only asked, never kept: a joystick is there when the driver, its capabilities and a
    // first reading all answer, in this order.
    if (joyGetNumDevs() == 0) return 0;
    JOYCAPSA caps;
    if (joyGetDevCapsA(id, &caps, sizeof caps) != JOYERR_NOERROR) return 0;
    JOYINFO position;
    if (joyGetPos(id, &position) != JOYERR_NOERROR) return 0;
    return 1;
}

void PollJoystick(UINT id) {
    if (id > 1) return;
    JoystickState& joy = Joysticks[id];
    if (!joy.present) return;

    JOYINFOEX info = {};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL;
    // A failed reading counts as a centred stick with no button down, so that nothing stays
    // pressed on stale data.
    if (joyGetPosEx(id, &info) != JOYERR_NOERROR) {
        info.dwXpos = kHighThreshold;
        info.dwYpos = kHighThreshold;
        info.dwButtons = 0;
    }

    Feed(&joy.up, info.dwYpos < kLowThreshold);
    Feed(&joy.down, info.dwYpos > kHighThreshold);
    Feed(&joy.left, info.dwXpos < kLowThreshold);
    Feed(&joy.right, info.dwXpos > kHighThreshold);
    for (int i = 0; i < 8; ++i)
        Feed(&joy.buttons[i], (info.dwButtons >> i) & 1);
}
