// The stand-in's mouse at the window under the cursor, what a click activates, topmost and owned
// windows, and the keyboard focus that follows the activation.
#include "tests/support/fixture.h"
#include "tests/support/windows.h"

#include <string>
#include <vector>

namespace {

// Global because a window procedure gets no argument of the test's; SetUp clears it so that one
// test's answer does not reach the next.
LRESULT g_mouseActivateAnswer = 0; // 0: as DefWindowProcA answers

// Only WM_MOUSEACTIVATE can be overridden; everything else, and that message too while the answer
// is 0, goes on to PaintingProc.
LRESULT CALLBACK Answering(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEACTIVATE && g_mouseActivateAnswer) return g_mouseActivateAnswer;
    return testing_support::PaintingProc(hwnd, msg, wParam, lParam);
}

class StandInPointer : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        g_mouseActivateAnswer = 0;
        ASSERT_NE(testing_support::RegisterWindowClass("Answering", Answering), 0);
    }
    // The journal names windows hwnd#N in the order they are made, so the order of the calls in a
    // test fixes the numbers it expects.
    static HWND Make(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND owner = nullptr) {
        return CreateWindowExA(exStyle, "Answering", "", style, x, y, w, h, owner, nullptr,
                               host::Instance(), nullptr);
    }
    // The input queued, as "hwnd#N 0x0201 0x1 0x140010".
    static std::vector<std::string> Queued() {
        // Empties the thread's queue, so a call whose result is dropped serves to discard earlier
        // messages.
        std::vector<std::string> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // WM_PAINT is dispatched, not listed: PM_REMOVE does not take it off while a part of
            // the window is still invalid, so without the painting the loop would meet it again
            // and again.
            if (m.message == WM_PAINT) {
                DispatchMessageA(&m);
                continue;
            }
            char buf[96];
            // wParam and lParam are pointer-sized, so they are widened to suit %llx on 32-bit and
            // 64-bit builds.
            snprintf(buf, sizeof buf, "%s 0x%04x 0x%llx 0x%llx", host::Name(m.hwnd).c_str(),
                     m.message, (unsigned long long)m.wParam, (unsigned long long)m.lParam);
            out.push_back(buf);
        }
        return out;
    }
};

TEST_F(StandInPointer, TheFrontMostWindowUnderTheCursorGetsTheMoveInItsClientCoordinates) {
    host::SetOtherMonitors({{-1024, 0, 0, 768}});
    HWND framed = Make(0, WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200);
    HWND later = Make(0, WS_POPUP | WS_VISIBLE, 350, 150, 200, 200); // over its right part
    HWND topmost = Make(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, -600, 100, 200, 200);
    HWND behind = Make(0, WS_POPUP | WS_VISIBLE, -700, 150, 200, 200); // made later, not topmost
    HWND child = CreateWindowExA(0, "Answering", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, framed,
                                 nullptr, host::Instance(), nullptr);
    Queued();
    struct Row {
        POINT at;
        const char* queued; // "" for nothing
    };
    // lParam holds y in the high word and x in the low. For (300, 250), x is 300 - 100 - 3 = 197
    // (0xc5) and y is 250 - 100 - 3 - 19 = 128 (0x80), 19 being the caption. The child starts 10
    // further in, at (113, 132), so (120, 140) becomes 7 and 8.
    const Row rows[] = {
        {{300, 250}, "hwnd#1 0x0200 0x0 0x8000c5"},  // inside the 3-pixel frame and caption
        {{120, 140}, "hwnd#5 0x0200 0x0 0x80007"},   // the child, in its own coordinates
        {{380, 180}, "hwnd#2 0x0200 0x0 0x1e001e"},  // the later window in front
        {{-550, 200}, "hwnd#3 0x0200 0x0 0x640032"}, // topmost, in front of one made after it
        {{-650, 300}, "hwnd#4 0x0200 0x0 0x960032"}, {{900, 700}, ""}, // the desktop
    };
    for (const Row& row : rows) {
        host::PointerTo(row.at.x, row.at.y);
        std::vector<std::string> q = Queued();
        EXPECT_EQ(q,
                  row.queued[0] ? std::vector<std::string>{row.queued} : std::vector<std::string>{})
            << "at " << row.at.x << "," << row.at.y;
    }
    (void)later, (void)topmost, (void)child;
    EXPECT_EQ(GetActiveWindow(), behind) << "a move activates nothing";
}

TEST_F(StandInPointer, AClickActivatesTheWindowUnlessItAnswersOrIsMadeNotTo) {
    struct Row {
        const char* name;
        DWORD exStyle;
        LRESULT answer;
        bool activated;
        bool eaten;
    };
    const Row rows[] = {
        {"default answer", 0, 0, true, false},
        {"MA_ACTIVATE", 0, MA_ACTIVATE, true, false},
        {"MA_ACTIVATEANDEAT", 0, MA_ACTIVATEANDEAT, true, true},
        {"MA_NOACTIVATE", 0, MA_NOACTIVATE, false, false},
        {"MA_NOACTIVATEANDEAT", 0, MA_NOACTIVATEANDEAT, false, true},
        {"WS_EX_NOACTIVATE", WS_EX_NOACTIVATE, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::Reset();
        // Make needs the class again after the reset, and the answer, a plain global, has to be
        // set for each row.
        ASSERT_NE(testing_support::RegisterWindowClass("Answering", Answering), 0);
        g_mouseActivateAnswer = row.answer;
        HWND active = Make(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        // Made hidden and then shown with SWP_NOACTIVATE, because a window created visible would
        // take the activation from the first one.
        HWND clicked = Make(row.exStyle, WS_POPUP, 200, 0, 100, 100);
        SetWindowPos(clicked, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        Queued();
        ASSERT_EQ(GetActiveWindow(), active);
        ASSERT_EQ(host::FocusWindow(), active);
        host::ClearJournal();
        host::MoveCursor(210, 20);
        host::Click(VK_LBUTTON);
        // 0x0021 is WM_MOUSEACTIVATE. Its lParam 0x2010001 joins WM_LBUTTONDOWN (0x201) and the
        // hit test HTCLIENT (1). It is expected in every row, WS_EX_NOACTIVATE included.
        EXPECT_NE(host::JournalFind("WndProc(hwnd#2, 0x0021, hwnd#2, 0x2010001)"), -1);
        EXPECT_EQ(GetActiveWindow(), row.activated ? clicked : active);
        EXPECT_EQ(host::FocusWindow(), row.activated ? clicked : active);
        // (210, 20) in a window at (200, 0) is client (10, 20), hence 0x14000a.
        EXPECT_EQ(Queued(), row.eaten ? std::vector<std::string>{}
                                      : (std::vector<std::string>{"hwnd#2 0x0201 0x1 0x14000a",
                                                                  "hwnd#2 0x0202 0x0 0x14000a"}));
        // The low bit means pressed since the last call; the high bit is clear because the button
        // is up again. An eaten click shows here too.
        EXPECT_EQ((WORD)GetAsyncKeyState(VK_LBUTTON), 0x0001) << "down and up since the last look";
        // Clicked again while active, or not: only an inactive window is asked.
        host::ClearJournal();
        host::Click(VK_XBUTTON2);
        EXPECT_EQ(host::JournalFind("WndProc(hwnd#2, 0x0021") != -1, !row.activated);
        // After MA_ACTIVATEANDEAT the window is active, so it is not asked about the second click,
        // which arrives: 0x20040 is XBUTTON2 in the high word and MK_XBUTTON2 (0x40) in the low.
        if (!row.eaten || row.activated) { // eaten only where it was asked
            EXPECT_EQ(Queued(), (std::vector<std::string>{"hwnd#2 0x020b 0x20040 0x14000a",
                                                          "hwnd#2 0x020c 0x20000 0x14000a"}));
        }
    }
}

// What else is held rides in wParam as Windows reports it: a click's down message has its own
// button's flag beside the others held, its up message the others alone; a move has them all.
TEST_F(StandInPointer, AClickAndAMoveCarryTheButtonsAndKeysHeld) {
    Make(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    struct Row {
        const char* name;
        std::vector<int> keys;    // pressed on the keyboard
        std::vector<int> buttons; // held
        int clicked;
        const char* move;
        const char* down;
        const char* up;
    };
    // Low-word flags: left 0x1, right 0x2, Shift 0x4, Control 0x8, middle 0x10, first X 0x20,
    // second X 0x40. With Control and the left button held a move has 0x8 + 0x1 = 0x9, the middle
    // button's down message 0x19 and its up message 0x9 again. X buttons also put their number in
    // the high word.
    const Row rows[] = {
        {"nothing held", {}, {}, VK_LBUTTON, "0x0200 0x0", "0x0201 0x1", "0x0202 0x0"},
        {"Shift", {VK_LSHIFT}, {}, VK_RBUTTON, "0x0200 0x4", "0x0204 0x6", "0x0205 0x4"},
        {"Control and the left button",
         {VK_RCONTROL},
         {VK_LBUTTON},
         VK_MBUTTON,
         "0x0200 0x9",
         "0x0207 0x19",
         "0x0208 0x9"},
        {"the right button",
         {},
         {VK_RBUTTON},
         VK_XBUTTON1,
         "0x0200 0x2",
         "0x020b 0x10022",
         "0x020c 0x10002"},
        {"the first X button",
         {},
         {VK_XBUTTON1},
         VK_XBUTTON2,
         "0x0200 0x20",
         "0x020b 0x20060",
         "0x020c 0x20020"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int vk : row.keys)
            host::PressKey(vk, true);
        for (int vk : row.buttons)
            host::SetKey(vk, true);
        // Discards what the presses queued, so only the move and the click remain.
        Queued();
        host::PointerTo(10, 20);
        host::Click(row.clicked);
        const std::string at = " 0x14000a";
        EXPECT_EQ(Queued(), (std::vector<std::string>{"hwnd#1 " + (row.move + at),
                                                      "hwnd#1 " + (row.down + at),
                                                      "hwnd#1 " + (row.up + at)}));
        // No reset runs between rows, so whatever is still held would add its flag to the next
        // row.
        for (int vk : row.keys)
            host::PressKey(vk, false);
        for (int vk : row.buttons)
            host::SetKey(vk, false);
    }
}

TEST_F(StandInPointer, OwnedWindowsFollowTheirOwnersMinimiseAndRestore) {
    HWND owner = Make(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND shown = Make(WS_EX_NOACTIVATE, WS_POPUP, 200, 0, 50, 50, owner);
    HWND hiddenLater = Make(WS_EX_NOACTIVATE, WS_POPUP, 300, 0, 50, 50, owner);
    HWND neverShown = Make(0, WS_POPUP, 400, 0, 50, 50, owner);
    for (HWND w : {shown, hiddenLater})
        SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_EQ(GetParent(shown), owner);
    auto visible = [](HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0; };

    host::ClearJournal();
    host::Minimize(owner);
    // 0x0018 is WM_SHOWWINDOW: wParam 0 for hiding, lParam 1 for SW_PARENTCLOSING. The restore
    // below sends 1 and 3, SW_PARENTOPENING.
    EXPECT_EQ(host::JournalWith("WndProc(hwnd#2, 0x0018"),
              std::vector<std::string>{"WndProc(hwnd#2, 0x0018, 0x0, 0x1)"});
    EXPECT_EQ(host::JournalFind("WndProc(hwnd#4, 0x0018"), -1) << "a hidden one is not told";
    EXPECT_FALSE(visible(shown));
    EXPECT_FALSE(visible(hiddenLater));
    EXPECT_EQ(GetActiveWindow(), nullptr) << "no owned window takes the activation";
    ShowWindow(hiddenLater, SW_HIDE); // the program hides it meanwhile: it stays hidden

    host::ClearJournal();
    host::Restore(owner);
    EXPECT_EQ(host::JournalWith("WndProc(hwnd#2, 0x0018"),
              std::vector<std::string>{"WndProc(hwnd#2, 0x0018, 0x1, 0x3)"});
    EXPECT_TRUE(visible(shown));
    EXPECT_FALSE(visible(hiddenLater));
    EXPECT_FALSE(visible(neverShown));
    EXPECT_EQ(GetActiveWindow(), owner);

    // Hidden, the active window hands the activation on, but not to a WS_EX_NOACTIVATE one.
    ShowWindow(owner, SW_HIDE);
    // The owned window still visible has WS_EX_NOACTIVATE and the other two are hidden, so no
    // candidate is left.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(host::FocusWindow(), nullptr);
    host::SwitchAway();
    host::SwitchBack();
    EXPECT_EQ(GetActiveWindow(), nullptr);

    // Destroyed with the owner, before it.
    ShowWindow(owner, SW_SHOW);
    host::ClearJournal();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_FALSE(IsWindow(neverShown));
    // 0x0002 is WM_DESTROY; a smaller journal position means the owned window got it earlier.
    EXPECT_LT(host::JournalFind("WndProc(hwnd#2, 0x0002"),
              host::JournalFind("WndProc(hwnd#1, 0x0002"));
}

TEST_F(StandInPointer, TopmostWindowsComeFirstForFindWindow) {
    HWND topmost = CreateWindowExA(WS_EX_TOPMOST, "Answering", "", WS_POPUP | WS_VISIBLE, 0, 0, 10,
                                   10, nullptr, nullptr, host::Instance(), nullptr);
    HWND later = Make(0, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    // FindWindowA returns the first match from the front; the topmost window wins although the
    // other was made after it.
    EXPECT_EQ(FindWindowA("Answering", nullptr), topmost);
    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A window that leaves the topmost group goes in front of the ordinary ones, so the other has
    // to be raised before it can be found first.
    SetWindowPos(later, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(FindWindowA("Answering", nullptr), later);
}

} // namespace
