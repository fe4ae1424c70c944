// The stand-in's keyboard, cursor and joystick model, which the input tests lean on.
#include "tests/support/fixture.h"
#include "tests/support/windows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The tests call the Windows functions directly, with host functions playing the user and the
// hardware, so that the answers the input tests build on are pinned down here.
class StandInInput : public HostTest {};

TEST_F(StandInInput, AsyncKeyStateReportsDownAndPressedSinceTheLastCall) {
    // GetAsyncKeyState returns a signed SHORT. The cast keeps a value with the top bit set from
    // turning negative in the comparison.
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x0000);
    host::SetKey(VK_ESCAPE, true);
    // 0x8000 says the key is down now, and bit 0 that it went down since the last call. Reading
    // clears bit 0, so the same key held gives 0x8000 next.
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x8001);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x8000);
    host::SetKey(VK_ESCAPE, false);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_ESCAPE), 0x0000);
    host::TapKey(VK_LBUTTON);
    // A tap is over by the time of the call: the top bit is clear and bit 0 alone remains, for one
    // read.
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_LBUTTON), 0x0001);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_LBUTTON), 0x0000);
    // A code beyond the table answers 0 and is still written to the journal.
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
        // The third argument counts calls: the fault waits for the 1000th GetCursorPos. None is
        // made here, so it stays pending during the whole sequence.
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
        // Set for the second poll from here. Space is read normally as 0x8001, then the first read
        // of Return gives 0x1234. That read does not use up Return's bit 0, so the next gives
        // 0x8001 and the last 0x8000.
        host::FailCall("GetAsyncKeyState", 0x1234, 2);
        poll(VK_SPACE);
        host::SetKey(VK_RETURN, true);
        poll(VK_RETURN);
        poll(VK_RETURN);
        poll(VK_RETURN);
        EXPECT_EQ(seen, (std::vector<WORD>{0x0000, 0x8001, 0x8000, 0x8000, 0x0000, 0x0001, 0x0000,
                                           0x0000, 0x0000, 0x8001, 0x1234, 0x8001, 0x8000}))
            << m.name;
        // With the journal off the same answers leave no line at all.
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState").size(), m.journal ? seen.size() : 0u)
            << m.name;
        // The poll's own fault has fired by now, so what may remain is the one set for
        // GetCursorPos.
        EXPECT_EQ(host::FaultsPending(), m.otherFault ? 1 : 0) << m.name;
    }
}

TEST_F(StandInInput, CursorStartsCentredAndStaysOnTheDesktop) {
    // A position the desktop does not contain, so that a call which wrote nothing would show.
    POINT p = {-1, -1};
    EXPECT_TRUE(GetCursorPos(&p));
    // The desktop is 1024 by 768, and half of that is (512, 384). The last row is 767, where y
    // 5000 ends up below.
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
    // The right and bottom edges do not belong to the clip. Moves to 2000 and to 740 both end at x
    // 739, and a point inside is left alone.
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
    // The corner (0, 0) was out of reach under the clip, so arriving there shows that the null
    // rectangle freed the cursor.
    EXPECT_EQ(host::CursorPosition().x, 0);
    EXPECT_EQ(host::JournalWith("ClipCursor"),
              (std::vector<std::string>{"ClipCursor(100, 50, 740, 530)", "ClipCursor(0)"}));
}

TEST_F(StandInInput, ClipRectangleIsCutToTheDesktop) {
    // Sides outside the desktop are pulled in: -100 becomes 0 and 5000 becomes 1024, the width
    // itself, since the right edge is exclusive. The bottom of 200 fits and stays.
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
    // The refused call must not have installed its rectangle.
    EXPECT_FALSE(host::CursorClip(nullptr));

    host::FailCall("GetCursorPos", FALSE);
    // Values of the test's own, so that a failed call that still wrote a position would be
    // noticed.
    POINT p = {-7, -7};
    EXPECT_FALSE(GetCursorPos(&p));
    EXPECT_EQ(p.x, -7);
}

TEST_F(StandInInput, JoystickCallsAnswerForDriverIdAndCable) {
    host::PlugJoystick(0, true);
    JOYCAPSA caps;
    JOYINFO info;
    JOYINFOEX ex = {};
    // joyGetPosEx reads the size and the flags from the structure, so both must be set before the
    // call.
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNALL;

    // The count is the number of ids the driver supports, not of joysticks plugged in. Ids 0 to 15
    // are therefore valid, and 1 is unplugged while 16 is a wrong parameter.
    EXPECT_EQ(joyGetNumDevs(), 16u);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(caps.wXmax, 0xFFFFu);
    // The size must match JOYCAPSA, which is 404 bytes.
    EXPECT_EQ(joyGetDevCapsA(0, &caps, 400), (MMRESULT)MMSYSERR_INVALPARAM);
    // An empty id is answered differently by the calls: JOYERR_PARMS for the capabilities and
    // JOYERR_UNPLUGGED for the position. Code that probes has to take either one as no joystick.
    EXPECT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), (MMRESULT)JOYERR_PARMS); // nothing at 1
    EXPECT_EQ(joyGetPos(1, &info), (MMRESULT)JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPosEx(1, &ex), (MMRESULT)JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPos(16, &info), (MMRESULT)JOYERR_PARMS); // beyond the driver's ids

    // A missing driver outranks the cable: id 0 is still plugged in, yet the calls answer
    // MMSYSERR_NODRIVER.
    host::SetJoystickDriver(0);
    EXPECT_EQ(joyGetNumDevs(), 0u);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), (MMRESULT)MMSYSERR_NODRIVER);
    EXPECT_EQ(joyGetPos(0, &info), (MMRESULT)MMSYSERR_NODRIVER);
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)MMSYSERR_NODRIVER);
}

TEST_F(StandInInput, JoystickPositionsReportWhatTheFlagsAskFor) {
    host::PlugJoystick(0, true);
    host::SetJoystickPosition(0, 0x1234, 0xFEDC);
    // 0x31 is 11 0001 in binary: buttons 1, 5 and 6. JOYINFO reports just the low four bits, which
    // leaves 0x1, while JOYINFOEX gives the full 0x31.
    host::SetJoystickButtons(0, 0x31);

    JOYINFO info = {};
    ASSERT_EQ(joyGetPos(0, &info), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(info.wXpos, 0x1234u);
    EXPECT_EQ(info.wYpos, 0xFEDCu);
    EXPECT_EQ(info.wButtons, 0x1u); // buttons 1 to 4 only

    JOYINFOEX ex;
    // Fills the structure with a pattern so that fields the call leaves alone can be told apart. Y
    // is not asked for and must keep 0xABABABAB.
    memset(&ex, 0xAB, sizeof ex);
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNX | JOY_RETURNBUTTONS;
    ASSERT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(ex.dwXpos, 0x1234u);
    EXPECT_EQ(ex.dwYpos, 0xABABABABu);
    EXPECT_EQ(ex.dwButtons, 0x31u);

    // Four bytes short of the 52 of JOYINFOEX. The call is refused but still journaled, with 0x81
    // for the X and button flags together.
    ex.dwSize = 48;
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)MMSYSERR_INVALPARAM);
    EXPECT_EQ(host::JournalWith("joyGetPosEx"),
              (std::vector<std::string>{"joyGetPosEx(0, 52, 0x81)", "joyGetPosEx(0, 48, 0x81)"}));
}

TEST_F(StandInInput, JoystickCallsCanBeMadeToFail) {
    host::PlugJoystick(0, true);
    // The 2 makes the second call fail. The first and third succeed, so the fault fires once and
    // is gone.
    host::FailCall("joyGetPosEx", JOYERR_UNPLUGGED, 2);
    JOYINFOEX ex = {};
    ex.dwSize = sizeof ex;
    ex.dwFlags = JOY_RETURNALL;
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_NOERROR);
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetPosEx(0, &ex), (MMRESULT)JOYERR_NOERROR);
}

// The user's keys and buttons: the key table and the messages Windows posts for them.
class StandInUserInput : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        hwnd = testing_support::MakeWindow("Keys", testing_support::PaintingProc, "keys",
                                           WS_POPUP | WS_VISIBLE, 100, 50, 640, 480);
        ASSERT_NE(hwnd, nullptr);
        // Key messages go to the active window, so without the activation the key tests would find
        // an empty queue.
        ASSERT_EQ(GetActiveWindow(), hwnd);
        // Throws away what creating and showing the window put in the queue.
        Drain();
    }
    // The input messages queued since the last call, as "WM 0xMSG wParam lParam".
    std::vector<std::string> Drain() {
        std::vector<std::string> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessage does not remove WM_PAINT from the queue; it keeps coming until the
            // window has been painted. Dispatching lets the window procedure paint, without which
            // this loop would not end.
            if (m.message == WM_PAINT) {
                DispatchMessageA(&m);
                continue;
            }
            char line[64];
            // The cast to DWORD cuts off the sign extension of a 64-bit lParam, so a key-up reads
            // c0000001 and not ffffffffc0000001.
            snprintf(line, sizeof line, "%04x %llx %08llx", m.message, (unsigned long long)m.wParam,
                     (unsigned long long)(DWORD)m.lParam);
            out.push_back(line);
        }
        return out;
    }
    HWND hwnd = nullptr;
};

TEST_F(StandInUserInput, KeysPostTheMessagesWindowsPostsToTheActiveWindow) {
    struct Step {
        int vk;
        bool down;
        std::vector<std::string> messages;
    };
    // lParam adds up from flags: 1 is the repeat count, 40000000 the key was down before, 80000000
    // it is going up, 20000000 Alt is down, 01000000 an extended key. A tap's key-up is therefore
    // c0000001. The left and right keys arrive under their generic code, such as 10 for Shift, and
    // F10 comes as a system key without the Alt flag.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a tap", {{'A', true, {"0100 41 00000001"}}, {'A', false, {"0101 41 c0000001"}}}},
        {"a repeat",
         {{'A', true, {"0100 41 00000001"}},
          {'A', true, {"0100 41 40000001"}},
          {'A', false, {"0101 41 c0000001"}}}},
        {"left Shift",
         {{VK_LSHIFT, true, {"0100 10 00000001"}}, {VK_LSHIFT, false, {"0101 10 c0000001"}}}},
        {"right Control",
         {{VK_RCONTROL, true, {"0100 11 01000001"}}, {VK_RCONTROL, false, {"0101 11 c1000001"}}}},
        {"Alt alone",
         {{VK_LMENU, true, {"0104 12 20000001"}}, {VK_LMENU, false, {"0105 12 e0000001"}}}},
        {"Alt+Enter",
         {{VK_MENU, true, {"0104 12 20000001"}},
          {VK_RETURN, true, {"0104 d 20000001"}},
          {VK_RETURN, false, {"0105 d e0000001"}},
          {VK_MENU, false, {"0105 12 e0000001"}}}},
        {"F10", {{VK_F10, true, {"0104 79 00000001"}}, {VK_F10, false, {"0105 79 c0000001"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps) {
            host::PressKey(s.vk, s.down);
            EXPECT_EQ(Drain(), s.messages) << "key " << s.vk << (s.down ? " down" : " up");
            EXPECT_EQ(host::KeyIsDown(s.vk), s.down);
        }
    }
}

TEST_F(StandInUserInput, EitherSideHoldsTheGenericKeyDown) {
    host::PressKey(VK_LSHIFT, true);
    host::PressKey(VK_RSHIFT, true);
    // Both sides share the generic code 10, so pressing the right Shift while the left is down
    // looks like a repeat and carries 40000000.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"0100 10 00000001", "0100 10 40000001"}));
    host::PressKey(VK_LSHIFT, false);
    EXPECT_TRUE(host::KeyIsDown(VK_SHIFT)) << "the right one is still down";
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_SHIFT) & 0x8000, 0x8000);
    EXPECT_EQ((WORD)GetAsyncKeyState(VK_LSHIFT) & 0x8000, 0);
    host::PressKey(VK_RSHIFT, false);
    EXPECT_FALSE(host::KeyIsDown(VK_SHIFT));
    // Two key-up messages come, one for each side, although the generic key went up with the
    // second alone. A key-up for Shift thus does not prove that Shift is up.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"0101 10 c0000001", "0101 10 c0000001"}));
}

TEST_F(StandInUserInput, KeysGoToNoWindowOfOursWhileAnotherProgramIsInFront) {
    host::SwitchAway();
    // Removes the messages of the switch itself, so that the empty queue below speaks for the keys
    // alone.
    Drain();
    host::PressKey('A', true);
    host::PressKey('A', false);
    EXPECT_TRUE(Drain().empty());
    host::PressKey('A', true);
    EXPECT_TRUE(host::KeyIsDown('A')) << "the key table is the whole keyboard's";
}

TEST_F(StandInUserInput, ButtonsPostToTheWindowUnderTheCursorInClientCoordinates) {
    host::MoveCursor(130, 90); // client 30, 40
    // lParam packs y above x: 0028001e is 40 and 30. The low word of wParam holds the buttons down
    // after the change, so right pressed on top of left gives 1 + 2 = 3, and letting left go
    // leaves 2. For an X button the high word tells which one, 1 or 2, and is present in the up
    // message too.
    const struct {
        int vk;
        bool down;
        const char* message;
    } steps[] = {
        {VK_LBUTTON, true, "0201 1 0028001e"},      {VK_RBUTTON, true, "0204 3 0028001e"},
        {VK_LBUTTON, false, "0202 2 0028001e"},     {VK_RBUTTON, false, "0205 0 0028001e"},
        {VK_MBUTTON, true, "0207 10 0028001e"},     {VK_MBUTTON, false, "0208 0 0028001e"},
        {VK_XBUTTON1, true, "020b 10020 0028001e"}, {VK_XBUTTON1, false, "020c 10000 0028001e"},
        {VK_XBUTTON2, true, "020b 20040 0028001e"}, {VK_XBUTTON2, false, "020c 20000 0028001e"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.vk) + (s.down ? " down" : " up"));
        host::PressButton(hwnd, s.vk, s.down);
        EXPECT_EQ(Drain(), std::vector<std::string>{s.message});
        EXPECT_EQ(host::KeyIsDown(s.vk), s.down);
    }
}
