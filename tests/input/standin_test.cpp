// The stand-in's keyboard, cursor and joystick model, which the input tests lean on.
#include "tests/support/fixture.h"

#include <cstring>

class StandInInput : public HostTest {};

TEST_F(StandInInput, AsyncKeyStateReportsDownAndPressedSinceTheLastCall) {
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x0000);
    host::SetKey(VK_ESCAPE, true);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x8001);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x8000);
    host::SetKey(VK_ESCAPE, false);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x0000);
    host::TapKey(VK_LBUTTON);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_LBUTTON), 0x0001);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_LBUTTON), 0x0000);
    EXPECT_EQ((WORD)GetAsyncKeyState(300), 0x0000);
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"),
              (std::vector<std::string>{"GetAsyncKeyState(27)", "GetAsyncKeyState(27)",
                                        "GetAsyncKeyState(27)", "GetAsyncKeyState(27)",
                                        "GetAsyncKeyState(1)", "GetAsyncKeyState(1)",
                                        "GetAsyncKeyState(300)"}));
}

// The poll answers alike with the journal on or off and with another call set to fail; a
// fault of the poll itself still fires with the journal off, counts only its own calls, and
// leaves bit 0 for the next call.
TEST_F(StandInInput, AsyncKeyStateAnswersAlikeWithTheJournalOnOrOff) {
    struct Mode {
        const char* name;
        bool journal;
        const char* otherFault;
    } modes[] = {{"journal on", true, nullptr},
                 {"journal off", false, nullptr},
                 {"journal off, another call set to fail", false, "GetCursorPos"}};
    for (const Mode& m : modes) {
        host::Reset();
        host::SetJournaling(m.journal);
        if (m.otherFault) host::FailCall(m.otherFault, FALSE, 1000);
        std::vector<WORD> seen;
        auto poll = [&](int vk) { seen.push_back((WORD)GetAsyncKeyState(vk)); };
        poll(VK_ESCAPE);
        host::SetKey(VK_ESCAPE, true);
        poll(VK_ESCAPE);
        poll(VK_ESCAPE);
        host::SetKey(VK_ESCAPE, true); // held already: no new press
        poll(VK_ESCAPE);
        host::SetKey(VK_ESCAPE, false);
        poll(VK_ESCAPE);
        host::TapKey(VK_LBUTTON);
        poll(VK_LBUTTON);
        poll(VK_LBUTTON);
        poll(300);
        poll(-1);
        host::SetKey(VK_SPACE, true);
        host::FailCall("GetAsyncKeyState", 0x1234, 2);
        poll(VK_SPACE);
        host::SetKey(VK_RETURN, true);
        poll(VK_RETURN);
        poll(VK_RETURN);
        poll(VK_RETURN);
        EXPECT_EQ(seen, (std::vector<WORD>{0x0000, 0x8001, 0x8000, 0x8000, 0x0000, 0x0001, 0x0000,
                                           0x0000, 0x0000, 0x8001, 0x1234, 0x8001, 0x8000}))
            << m.name;
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState").size(), m.journal ? seen.size() : 0u)
            << m.name;
        EXPECT_EQ(host::FaultsPending(), m.otherFault ? 1 : 0) << m.name;
    }
}

TEST_F(StandInInput, CursorStartsCentredAndStaysOnTheDesktop) {
    POINT p = {-1, -1};
    EXPECT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(p.y, 384);
    host::MoveCursor(-50, 5000);
    EXPECT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 767);
}

TEST_F(StandInInput, ClipCursorConfinesTheCursorUntilFreed) {
    host::MoveCursor(10, 10);
    const RECT clip = {100, 50, 740, 530};
    EXPECT_TRUE(ClipCursor(&clip));
    RECT held = {};
    ASSERT_TRUE(host::CursorClip(&held));
    EXPECT_EQ(held.left, 100);
    EXPECT_EQ(held.bottom, 530);
    POINT p = host::CursorPosition(); // moved inside at once
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);

    struct Row {
        int x, y, expectX, expectY;
    };
    for (Row row : {Row{0, 0, 100, 50}, Row{2000, 2000, 739, 529}, Row{300, 200, 300, 200},
                    Row{740, 530, 739, 529}}) {
        host::MoveCursor(row.x, row.y);
        ASSERT_TRUE(GetCursorPos(&p));
        EXPECT_EQ(p.x, row.expectX) << "moved to " << row.x << ", " << row.y;
        EXPECT_EQ(p.y, row.expectY) << "moved to " << row.x << ", " << row.y;
    }

    EXPECT_TRUE(ClipCursor(nullptr));
    EXPECT_FALSE(host::CursorClip(nullptr));
    host::MoveCursor(0, 0);
    EXPECT_EQ(host::CursorPosition().x, 0);
    EXPECT_EQ(host::JournalWith("ClipCursor"),
              (std::vector<std::string>{"ClipCursor(100, 50, 740, 530)", "ClipCursor(0)"}));
}

TEST_F(StandInInput, ClipRectangleIsCutToTheDesktop) {
    const RECT clip = {-100, -100, 5000, 200};
    ASSERT_TRUE(ClipCursor(&clip));
    RECT held = {};
    ASSERT_TRUE(host::CursorClip(&held));
    EXPECT_EQ(held.left, 0);
    EXPECT_EQ(held.top, 0);
    EXPECT_EQ(held.right, 1024);
    EXPECT_EQ(held.bottom, 200);
}

TEST_F(StandInInput, CursorCallsCanBeMadeToFail) {
    host::FailCall("ClipCursor", FALSE);
    const RECT clip = {0, 0, 10, 10};
    EXPECT_FALSE(ClipCursor(&clip));
    EXPECT_FALSE(host::CursorClip(nullptr));

    host::FailCall("GetCursorPos", FALSE);
    POINT p = {-7, -7};
    EXPECT_FALSE(GetCursorPos(&p));
    EXPECT_EQ(p.x, -7);
}

TEST_F(StandInInput, JoystickCallsAnswerForDriverIdAndCable) {
    host::PlugJoystick(0, true);
    JOYCAPSA caps;
    JOYINFO info;
    JOYINFOEX ex = {};
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNALL;

    EXPECT_EQ(joyGetNumDevs(), 16u);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(caps.wXmax, 0xFFFFu);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, 400), (MMRESULT)MMSYSERR_INVALPARAM);
    EXPECT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), (MMRESULT)JOYERR_PARMS); // nothing at 1
    EXPECT_EQ(joyGetPos(1, &info), (MMRESULT)JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPosEx(1, &ex), (MMRESULT)JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPos(16, &info), (MMRESULT)JOYERR_PARMS); // beyond the driver's ids

    host::SetJoystickDriver(0);
    EXPECT_EQ(joyGetNumDevs(), 0u);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), (MMRESULT)MMSYSERR_NODRIVER);
    EXPECT_EQ(joyGetPos(0, &info), (MMRESULT)MMSYSERR_NODRIVER);
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)MMSYSERR_NODRIVER);
}

TEST_F(StandInInput, JoystickPositionsReportWhatTheFlagsAskFor) {
    host::PlugJoystick(0, true);
    host::SetJoystickPosition(0, 0x1234, 0xFEDC);
    host::SetJoystickButtons(0, 0x31);

    JOYINFO info = {};
    ASSERT_EQ(joyGetPos(0, &info), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(info.wXpos, 0x1234u);
    EXPECT_EQ(info.wYpos, 0xFEDCu);
    EXPECT_EQ(info.wButtons, 0x1u); // buttons 1 to 4 only

    JOYINFOEX ex;
    memset(&ex, 0xAB, sizeof ex);
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNX | JOY_RETURNBUTTONS;
    ASSERT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(ex.dwXpos, 0x1234u);
    EXPECT_EQ(ex.dwYpos, 0xABABABABu);
    EXPECT_EQ(ex.dwButtons, 0x31u);

    ex.dwSize = 48;
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)MMSYSERR_INVALPARAM);
    EXPECT_EQ(host::JournalWith("joyGetPosEx"),
              (std::vector<std::string>{"joyGetPosEx(0, 52, 0x81)", "joyGetPosEx(0, 48, 0x81)"}));
}

TEST_F(StandInInput, JoystickCallsCanBeMadeToFail) {
    host::PlugJoystick(0, true);
    host::FailCall("joyGetPosEx", JOYERR_UNPLUGGED, 2);
    JOYINFOEX ex = {};
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNALL;
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_NOERROR);
}
