// Joysticks: the three-step probe, thresholds of the directions, buttons, and the ids that
// are not polled.
#include "tests/input/input_fixture.h"

#include <functional>

namespace {

// The journal lines of a full probe of id 0, in call order. 404 is the size in bytes of JOYCAPSA.
const char* const kNumDevs = "joyGetNumDevs()";
const char* const kCaps0 = "joyGetDevCapsA(0, 404)";
const char* const kPos0 = "joyGetPos(0)";

// The winmm joystick functions share this beginning, so one filter catches the probe's three calls
// and the poll's joyGetPosEx alike.
std::vector<std::string> JoyCalls() {
    return host::JournalWith("joy");
}

// Turns a record into text so that two of them can be compared in one check, and a failure prints
// the fields side by side. The states appear as numbers.
std::string Describe(const JoystickState& j) {
    std::string s = "present " + std::to_string(j.present) + " up " + std::to_string(j.up) +
                    " down " + std::to_string(j.down) + " left " + std::to_string(j.left) +
                    " right " + std::to_string(j.right) + " buttons";
    for (KeyState b : j.buttons)
        s += " " + std::to_string(b);
    return s;
}

} // namespace

class Joystick : public InputTest {
  protected:
    // Joystick `id` plugged in and probed present, journal cleared.
    void Present(UINT id) {
        host::PlugJoystick(id, true);
        // The tests store the probe's answer themselves, since PollJoystick skips a record whose
        // present field is 0.
        Joysticks[id].present = ProbeJoystick(id);
        // A failing ASSERT leaves this helper but not the calling test, which then goes on with an
        // absent joystick.
        ASSERT_EQ(Joysticks[id].present, 1);
        // Drops the probe's calls, so that JoyCalls afterwards shows just what polling did.
        host::ClearJournal();
    }
    // Sets up and polls id 0. A test for another id has to call the host functions itself.
    void Poll(DWORD x, DWORD y, DWORD buttons = 0) {
        host::SetJoystickPosition(0, x, y);
        host::SetJoystickButtons(0, buttons);
        PollJoystick(0);
    }
};

TEST_F(Joystick, ProbeAsksDriverThenCapabilitiesThenPosition) {
    host::PlugJoystick(0, true);
    EXPECT_EQ(ProbeJoystick(0), 1);
    EXPECT_EQ(JoyCalls(), (std::vector<std::string>{kNumDevs, kCaps0, kPos0}));
}

TEST_F(Joystick, ProbeFailingAtAnyStepFindsNoJoystick) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> calls;
    };
    // A row breaks one step of a probe that would otherwise succeed. The expected calls end at the
    // broken step, which shows that the probe stops there and asks nothing further.
    const Row rows[] = {
        {"no joystick driver", [] { host::SetJoystickDriver(0); }, {kNumDevs}},
        {"driver counts no device", [] { host::FailCall("joyGetNumDevs", 0); }, {kNumDevs}},
        {"capabilities refused",
         [] { host::FailCall("joyGetDevCapsA", JOYERR_PARMS); },
         {kNumDevs, kCaps0}},
        {"capabilities without a driver",
         [] { host::FailCall("joyGetDevCapsA", MMSYSERR_NODRIVER); },
         {kNumDevs, kCaps0}},
        {"position unplugged",
         [] { host::FailCall("joyGetPos", JOYERR_UNPLUGGED); },
         {kNumDevs, kCaps0, kPos0}},
        {"position refused",
         [] { host::FailCall("joyGetPos", MMSYSERR_INVALPARAM); },
         {kNumDevs, kCaps0, kPos0}},
        {"nothing plugged in", [] { host::PlugJoystick(0, false); }, {kNumDevs, kCaps0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes the previous row's arrangement and empties the journal. Without it the first
        // row's missing driver would stop the later probes at joyGetNumDevs. The joystick must be
        // plugged in again after it.
        host::Reset();
        host::PlugJoystick(0, true);
        row.arrange();
        EXPECT_EQ(ProbeJoystick(0), 0);
        EXPECT_EQ(JoyCalls(), row.calls);
    }
}

TEST_F(Joystick, DetectProbesBothIdsInOrderAndRecordsWhichAnswered) {
    host::PlugJoystick(1, true);
    DetectJoysticks();
    EXPECT_EQ(Joysticks[0].present, 0);
    EXPECT_EQ(Joysticks[1].present, 1);
    // Id 0 has no joystick and stops at its capabilities, so joyGetPos(0) is missing. Id 1 is
    // still probed from the start, driver count included.
    EXPECT_EQ(JoyCalls(), (std::vector<std::string>{kNumDevs, kCaps0, kNumDevs,
                                                    "joyGetDevCapsA(1, 404)", "joyGetPos(1)"}));
}

TEST_F(Joystick, AbsentJoystickIsNeverRead) {
    host::PlugJoystick(0, true); // plugged in after the probe: stays absent
    // Position (0, 0) with eight buttons down would press left, up and the buttons if it were
    // read, so an unchanged record shows that it was not.
    host::SetJoystickPosition(0, 0, 0);
    host::SetJoystickButtons(0, 0xFF);
    PollJoystick(0);
    EXPECT_TRUE(JoyCalls().empty());
    EXPECT_EQ(Describe(Joysticks[0]), Describe(JoystickState{}));
}

TEST_F(Joystick, PollReadsEverythingThroughJoyinfoex) {
    Present(0);
    PollJoystick(0);
    // 52 is the size of JOYINFOEX and 0xff is JOY_RETURNALL, so a single call brings both axes and
    // the buttons.
    EXPECT_EQ(JoyCalls(), (std::vector<std::string>{"joyGetPosEx(0, 52, 0xff)"}));
}

TEST_F(Joystick, AxesAgainstTheirUnsymmetricThresholds) {
    struct Row {
        DWORD value;
        KeyState low;  // up for Y, left for X
        KeyState high; // down for Y, right for X
    };
    // Below 0x7000 is low and above 0x8000 is high; both limits themselves are neutral. So 0x6FFF
    // presses and 0x7000 does not, 0x8001 presses and 0x8000 does not.
    const Row rows[] = {
        {0x0000, KeyPressed, KeyUp}, {0x6FFF, KeyPressed, KeyUp}, {0x7000, KeyUp, KeyUp},
        {0x7FFF, KeyUp, KeyUp},      {0x8000, KeyUp, KeyUp},      {0x8001, KeyUp, KeyPressed},
        {0xFFFF, KeyUp, KeyPressed},
    };
    // Lies in the neutral band from 0x7000 to 0x8000, so the axis not under test must leave its
    // two directions up.
    const DWORD centre = 0x7800;
    for (const Row& row : rows) {
        SCOPED_TRACE("axis value " + std::to_string(row.value));
        // Zero is KeyUp. Without the reset, a direction pressed in the previous row would come out
        // held or released instead of pressed. This also clears the present field, which is why
        // Present follows.
        memset(Joysticks, 0, sizeof Joysticks);
        Present(0);
        Poll(centre, row.value);
        EXPECT_EQ(Joysticks[0].up, row.low);
        EXPECT_EQ(Joysticks[0].down, row.high);
        EXPECT_EQ(Joysticks[0].left, KeyUp);
        EXPECT_EQ(Joysticks[0].right, KeyUp);

        memset(Joysticks, 0, sizeof Joysticks);
        Present(0);
        Poll(row.value, centre);
        EXPECT_EQ(Joysticks[0].left, row.low);
        EXPECT_EQ(Joysticks[0].right, row.high);
        EXPECT_EQ(Joysticks[0].up, KeyUp);
        EXPECT_EQ(Joysticks[0].down, KeyUp);
    }
}

TEST_F(Joystick, DirectionsMoveThroughTheMachineFromPollToPoll) {
    Present(0);
    Poll(0x0000, 0xFFFF); // left and down
    // The same position again takes left and down from pressed to held.
    Poll(0x0000, 0xFFFF);
    EXPECT_EQ(Joysticks[0].left, KeyHeld);
    EXPECT_EQ(Joysticks[0].down, KeyHeld);
    // A jump across the centre moves both sides of an axis in one poll: left goes from held to
    // released while right goes from up to pressed.
    Poll(0xFFFF, 0x0000); // right and up
    EXPECT_EQ(Joysticks[0].left, KeyReleased);
    EXPECT_EQ(Joysticks[0].down, KeyReleased);
    EXPECT_EQ(Joysticks[0].right, KeyPressed);
    EXPECT_EQ(Joysticks[0].up, KeyPressed);
    // 0x7FFF is neutral on both axes. Left goes from released to up, and right, down for just one
    // poll, goes from pressed to released.
    Poll(0x7FFF, 0x7FFF);
    EXPECT_EQ(Joysticks[0].left, KeyUp);
    EXPECT_EQ(Joysticks[0].right, KeyReleased);
}

TEST_F(Joystick, ButtonsFollowTheLowEightBitsOfTheMask) {
    Present(0);
    // 0x1A5 is 1 1010 0101 in binary: bits 0, 2, 5 and 7 give the four presses, and bit 8 is
    // dropped.
    Poll(0x7FFF, 0x7FFF, 0x1A5); // buttons 1, 3, 6, 8, and a ninth that has no state
    const KeyState first[8] = {KeyPressed, KeyUp,      KeyPressed, KeyUp,
                               KeyUp,      KeyPressed, KeyUp,      KeyPressed};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Joysticks[0].buttons[i], first[i]) << "button " << i + 1;

    Poll(0x7FFF, 0x7FFF, 0x003); // buttons 1 and 2
    // Continues from the first mask: button 1 stays down and is held, 2 is new and pressed, 3, 6
    // and 8 let go and are released, and the others stay up.
    const KeyState second[8] = {KeyHeld, KeyPressed,  KeyReleased, KeyUp,
                                KeyUp,   KeyReleased, KeyUp,       KeyReleased};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Joysticks[0].buttons[i], second[i]) << "button " << i + 1;
}

TEST_F(Joystick, EachIdUpdatesOnlyItsOwnRecord) {
    Present(0);
    Present(1);
    host::SetJoystickPosition(1, 0x0000, 0x7FFF);
    host::SetJoystickButtons(1, 0x02);
    PollJoystick(1);
    EXPECT_EQ(JoyCalls(), (std::vector<std::string>{"joyGetPosEx(1, 52, 0xff)"}));
    EXPECT_EQ(Joysticks[1].left, KeyPressed);
    EXPECT_EQ(Joysticks[1].buttons[1], KeyPressed);
    // Present(0) set this one field; the rest must still be zero after id 1 was polled.
    JoystickState untouched = {};
    untouched.present = 1;
    EXPECT_EQ(Describe(Joysticks[0]), Describe(untouched));
}

TEST_F(Joystick, IdsOtherThanZeroAndOneChangeNothing) {
    Present(0);
    Present(1);
    // A joystick is really there at id 2, so the empty journal comes from the check of the id and
    // not from a missing device.
    host::PlugJoystick(2, true);
    host::SetJoystickPosition(2, 0, 0);
    const std::string before0 = Describe(Joysticks[0]);
    const std::string before1 = Describe(Joysticks[1]);
    for (UINT id : {2u, 3u, 0xFFFFFFFFu})
        PollJoystick(id);
    EXPECT_TRUE(JoyCalls().empty());
    EXPECT_EQ(Describe(Joysticks[0]), before0);
    EXPECT_EQ(Describe(Joysticks[1]), before1);
}

TEST_F(Joystick, FailedReadingCountsAsCentredWithNoButtonDown) {
    Present(0);
    Poll(0x0000, 0x0000, 0x01);
    ASSERT_EQ(Joysticks[0].up, KeyPressed);
    // The reading fails while up, left and button 1 are pressed. The record is not frozen: the
    // states move on as if everything had been let go, so nothing stays stuck down when the cable
    // is pulled.
    host::FailCall("joyGetPosEx", JOYERR_UNPLUGGED);
    PollJoystick(0);
    EXPECT_EQ(Joysticks[0].up, KeyReleased);
    EXPECT_EQ(Joysticks[0].left, KeyReleased);
    EXPECT_EQ(Joysticks[0].down, KeyUp);
    EXPECT_EQ(Joysticks[0].right, KeyUp);
    EXPECT_EQ(Joysticks[0].buttons[0], KeyReleased);
}
