// Keys and mouse buttons: the four-value machine, PollKey and AnyKeyReleased over the
// stand-in's scripted keyboard.
#include "tests/input/input_fixture.h"

#include <algorithm>

static_assert(sizeof(KeyState) == 1, "a KeyState is one byte");

namespace {

// The virtual-key codes of the letters equal their ASCII codes, so the journal shows them as 65
// and 66. They are neighbours, and a scan reads A before B.
const int kKeyA = 0x41;
const int kKeyB = 0x42;

// One step of the machine. The table below pairs the four states with both inputs, so its eight
// rows cover the whole function.
struct MachineRow {
    KeyState previous;
    bool down;
    KeyState next;
};

// clang-format off
const MachineRow kMachine[] = {
    // previous     input  next
    {KeyUp,         true,  KeyPressed},
    {KeyUp,         false, KeyUp},
    {KeyReleased,   true,  KeyHeld},
    {KeyReleased,   false, KeyUp},
    {KeyPressed,    true,  KeyHeld},
    {KeyPressed,    false, KeyReleased},
    {KeyHeld,       true,  KeyHeld},
    {KeyHeld,       false, KeyReleased},
};
// clang-format on

} // namespace

class Keys : public InputTest {};

TEST_F(Keys, MachineFollowsItsTable) {
    for (const MachineRow& row : kMachine) {
        EXPECT_EQ(NextKeyState(row.previous, row.down), row.next)
            << "previous " << (int)row.previous << ", input " << (row.down ? "down" : "up");
    }
}

TEST_F(Keys, PollKeyAppliesTheTableToTheKeyboardAndStoresTheResult) {
    for (const MachineRow& row : kMachine) {
        // Writes the previous state straight into the table, so that a row does not depend on the
        // polls that would lead to it.
        KeyStates[kKeyA] = row.previous;
        host::SetKey(kKeyA, row.down);
        EXPECT_EQ(PollKey(kKeyA), row.next)
            << "previous " << (int)row.previous << ", key " << (row.down ? "down" : "up");
        EXPECT_EQ(KeyStates[kKeyA], row.next);
    }
    // Eight rows and eight reads: PollKey asks the keyboard once a call, whatever the previous
    // state was.
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState").size(), std::size(kMachine));
}

TEST_F(Keys, KeyHeldAtStartIsPressedThenHeldThenReleasedOnce) {
    host::SetKey(kKeyA, true);
    EXPECT_EQ(PollKey(kKeyA), KeyPressed);
    EXPECT_EQ(PollKey(kKeyA), KeyHeld);
    EXPECT_EQ(PollKey(kKeyA), KeyHeld);
    host::SetKey(kKeyA, false);
    EXPECT_EQ(PollKey(kKeyA), KeyReleased);
    EXPECT_EQ(PollKey(kKeyA), KeyUp);
    EXPECT_EQ(PollKey(kKeyA), KeyUp);
    // Six polls make six reads, including those that found nothing changed. 65 is 0x41 in decimal.
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"),
              std::vector<std::string>(6, "GetAsyncKeyState(65)"));
}

TEST_F(Keys, KeyDownAgainRightAfterItsReleaseIsHeldNotPressed) {
    host::SetKey(kKeyA, true);
    PollKey(kKeyA);
    host::SetKey(kKeyA, false);
    EXPECT_EQ(PollKey(kKeyA), KeyReleased);
    host::SetKey(kKeyA, true);
    // Released with the key down leads to held, so code that waits for KeyPressed does not see a
    // second press that comes one poll after a release.
    EXPECT_EQ(PollKey(kKeyA), KeyHeld);
}

TEST_F(Keys, KeyPressedAndReleasedBetweenPollsIsNeverSeen) {
    // The keyboard still reports "pressed since the last call" in bit 0; only the current
    // state counts.
    host::TapKey(kKeyA);
    // A tap leaves the key up with bit 0 set in the next answer. Testing the whole value for
    // nonzero would take it for a key that is down.
    EXPECT_EQ(PollKey(kKeyA), KeyUp);
    // Tapped again because the read in PollKey used up the first tap's bit 0, and AnyKeyReleased
    // has to ignore it as well.
    host::TapKey(kKeyA);
    EXPECT_EQ(AnyKeyReleased(1), 0);
    EXPECT_EQ(KeyStates[kKeyA], KeyUp);
}

TEST_F(Keys, PollKeyWhileAMessageBoxIsUpReadsNothingAndChangesNothing) {
    KeyStates[kKeyA] = KeyPressed; // down at the last poll, up now
    AppState.messageBoxUp = 1;
    // The answer is KeyUp although the stored state is KeyPressed: the table is neither consulted
    // nor advanced while the box is up.
    EXPECT_EQ(PollKey(kKeyA), KeyUp);
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_EQ(KeyStates[kKeyA], KeyPressed);
    EXPECT_TRUE(host::JournalWith("GetAsyncKeyState").empty());

    AppState.messageBoxUp = 0;
    // The kept KeyPressed meets a key that is now up, so the release is put off by the box, not
    // lost.
    EXPECT_EQ(PollKey(kKeyA), KeyReleased);
}

TEST_F(Keys, CodesOutsideTheTableAreNotReadAndChangeNoKey) {
    // The codes just before and just after the table, and 0x141, whose low byte is 0x41: cutting
    // the code to a byte would read the A key.
    for (int vk : {-1, 256, 0x141}) {
        EXPECT_EQ(PollKey(vk), KeyUp) << "code " << vk;
    }
    EXPECT_TRUE(host::JournalWith("GetAsyncKeyState").empty());
    for (KeyState s : KeyStates)
        ASSERT_EQ(s, KeyUp);
}

TEST_F(Keys, AnyKeyReleasedPollsEveryCodeOnceWhenNothingIsReleased) {
    host::SetKey(kKeyA, true);
    EXPECT_EQ(AnyKeyReleased(1), 0);
    // A press does not end the scan, so the codes 0 to 255 are read in order, once apiece.
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, 255));
    EXPECT_EQ(KeyStates[kKeyA], KeyPressed);
}

TEST_F(Keys, TwoKeysReleasedInOneFrameAreReportedLowerCodeFirst) {
    host::SetKey(kKeyA, true);
    host::SetKey(kKeyB, true);
    // Takes both keys from up to pressed; a release can be found from the next scan on.
    ASSERT_EQ(AnyKeyReleased(0), 0);
    host::SetKey(kKeyA, false);
    host::SetKey(kKeyB, false);

    // The scan stops at A: B is not read and keeps its state until the next call.
    host::ClearJournal();
    EXPECT_EQ(AnyKeyReleased(0), 1);
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, kKeyA));
    EXPECT_EQ(KeyStates[kKeyA], KeyReleased);
    EXPECT_EQ(KeyStates[kKeyB], KeyPressed);

    host::ClearJournal();
    // The second scan moves A from released to up, which does not stop it, and so reaches B, whose
    // kept KeyPressed now becomes released.
    EXPECT_EQ(AnyKeyReleased(0), 1);
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, kKeyB));
    EXPECT_EQ(KeyStates[kKeyA], KeyUp);
    EXPECT_EQ(KeyStates[kKeyB], KeyReleased);

    host::ClearJournal();
    // B goes from released to up, and with nothing left to report the scan runs to 255.
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, 255));
    EXPECT_EQ(KeyStates[kKeyB], KeyUp);
}

TEST_F(Keys, ReleasingAMouseButtonCountsAsAKeyRelease) {
    // The codes are 1, 2 and 4, so the scan that reports a button ends after a few reads.
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) {
        SCOPED_TRACE("button " + std::to_string(button));
        host::SetKey(button, true);
        ASSERT_EQ(AnyKeyReleased(0), 0);
        host::SetKey(button, false);
        host::ClearJournal();
        EXPECT_EQ(AnyKeyReleased(0), 1);
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, button));
        // This call also takes the button from released back to up, so the next one starts from a
        // table at rest.
        EXPECT_EQ(AnyKeyReleased(0), 0); // reported once
    }
}

TEST_F(Keys, MouseMovementIsConsumedAndCountsOnlyWhenAsked) {
    struct Row {
        int mouseCounts;
        int result;
    };
    // The flag is cleared in both rows. Movement that was not asked for cannot turn up later in a
    // call that does ask.
    for (Row row : {Row{0, 0}, Row{1, 1}}) {
        SCOPED_TRACE("mouse counts " + std::to_string(row.mouseCounts));
        AppState.mouseMoved = 1;
        host::ClearJournal();
        EXPECT_EQ(AnyKeyReleased(row.mouseCounts), row.result);
        EXPECT_EQ(AppState.mouseMoved, 0);
        // The full scan takes place although the mouse had moved: the flag does not shorten it.
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, 255));
        EXPECT_EQ(AnyKeyReleased(row.mouseCounts), 0); // consumed
    }
}

TEST_F(Keys, AKeyReleaseEndsTheScanBeforeTheMouseFlagIsLookedAt) {
    host::SetKey(kKeyA, true);
    PollKey(kKeyA);
    host::SetKey(kKeyA, false);
    AppState.mouseMoved = 1;
    // Returning at A's release leaves the flag set. The next call scans to the end, where it
    // clears the flag, and with mouse counts 0 still answers 0.
    EXPECT_EQ(AnyKeyReleased(0), 1);
    EXPECT_EQ(AppState.mouseMoved, 1);
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_EQ(AppState.mouseMoved, 0);
}

// Key-up and button-up messages for presses shorter than the time between two polls.
class KeyUpNotes : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        // Notes are refused until the keys have been polled once. Without this scan
        // NoteKeyUpMessage would drop what the tests send.
        ASSERT_EQ(AnyKeyReleased(0), 0); // the keys were polled once, all up
        host::ClearJournal();
    }
};

// wParam holds the key code for key messages. For X buttons the high word names the button, and
// for the mouse buttons the low word holds modifier flags that must not affect the result.
struct UpMessageRow {
    const char* name;
    UINT msg;
    WPARAM wParam;
    int vk; // the key reported released; 0: none
};

// clang-format off
const UpMessageRow kUpMessages[] = {
    {"key up",                  WM_KEYUP,       0x41,                    0x41},
    {"system key up",           WM_SYSKEYUP,    0x41,                    0x41},
    {"Shift up, generic code",  WM_KEYUP,       VK_SHIFT,                VK_SHIFT},
    {"Alt up",                  WM_SYSKEYUP,    VK_MENU,                 VK_MENU},
    {"left button up",          WM_LBUTTONUP,   0,                       VK_LBUTTON},
    {"right button up",         WM_RBUTTONUP,   MK_SHIFT,                VK_RBUTTON},
    {"middle button up",        WM_MBUTTONUP,   MK_LBUTTON,              VK_MBUTTON},
    {"first X button up",       WM_XBUTTONUP,   MAKEWPARAM(0, XBUTTON1), VK_XBUTTON1},
    {"second X button up",      WM_XBUTTONUP,   MAKEWPARAM(MK_LBUTTON, XBUTTON2), VK_XBUTTON2},
    {"X button up, no button",  WM_XBUTTONUP,   MAKEWPARAM(0, 0),        0},
    {"X button up, both",       WM_XBUTTONUP,   MAKEWPARAM(0, 3),        0},
    {"key up, code 0",          WM_KEYUP,       0,                       0},
    {"key up, code past 255",   WM_KEYUP,       0x141,                   0},
    {"key down",                WM_KEYDOWN,     0x41,                    0},
    {"system key down",         WM_SYSKEYDOWN,  0x41,                    0},
    {"left button down",        WM_LBUTTONDOWN, 0,                       0},
    {"X button down",           WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), 0},
    {"mouse move",              WM_MOUSEMOVE,   0,                       0},
};
// clang-format on

TEST_F(KeyUpNotes, AnUpMessageForAKeyThePollFoundUpIsReportedOnceByTheNextScan) {
    // The rows share one table without a reset between them, so each row has to end with its key
    // up again.
    for (const UpMessageRow& row : kUpMessages) {
        SCOPED_TRACE(row.name);
        NoteKeyUpMessage(row.msg, row.wParam);
        host::ClearJournal();
        // These rows must leave no note behind. Code 0x141 must not be folded to A, and an X
        // button value of 0 or 3 names no single button.
        if (row.vk == 0) {
            EXPECT_EQ(AnyKeyReleased(0), 0);
            EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, 255));
            for (KeyState s : KeyStates)
                ASSERT_EQ(s, KeyUp);
            continue;
        }
        EXPECT_EQ(AnyKeyReleased(0), 1);
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, row.vk))
            << "the key is still read, and the scan stops at it";
        EXPECT_EQ(KeyStates[row.vk], KeyReleased);
        // The noted key passes through the machine like any other: released now, up at the
        // following scan, so the note is used up.
        EXPECT_EQ(AnyKeyReleased(0), 0) << "reported once";
        EXPECT_EQ(KeyStates[row.vk], KeyUp);
    }
}

TEST_F(KeyUpNotes, TwoQuickReleasesAreReportedLowerCodeFirstOneACall) {
    NoteKeyUpMessage(WM_KEYUP, kKeyB);
    NoteKeyUpMessage(WM_LBUTTONUP, 0);
    NoteKeyUpMessage(WM_KEYUP, kKeyA);
    // The notes were made in the order B, left button, A, but come out by code: 1, 65, 66. A scan
    // ends at the first release it finds, and the notes behind it wait for later calls.
    for (int vk : {VK_LBUTTON, kKeyA, kKeyB}) {
        SCOPED_TRACE("code " + std::to_string(vk));
        host::ClearJournal();
        EXPECT_EQ(AnyKeyReleased(0), 1);
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, vk));
    }
    EXPECT_EQ(AnyKeyReleased(0), 0);
}

TEST_F(KeyUpNotes, AQuickReleaseWaitsBehindAReleaseThePollSaw) {
    host::SetKey(kKeyB, true);
    ASSERT_EQ(AnyKeyReleased(0), 0);
    host::SetKey(kKeyB, false);
    NoteKeyUpMessage(WM_KEYUP, kKeyB); // the poll saw B down: its release is the poll's
    NoteKeyUpMessage(WM_KEYUP, 0x43);
    // The first scan stops at B, whose release comes from the polled state, and code 0x43 keeps
    // its note for the second. Had the message for B been noted as well, B's release could have
    // come twice.
    for (int vk : {kKeyB, 0x43}) {
        SCOPED_TRACE("code " + std::to_string(vk));
        host::ClearJournal();
        EXPECT_EQ(AnyKeyReleased(0), 1);
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, vk));
    }
    EXPECT_EQ(AnyKeyReleased(0), 0) << "B's release came once";
}

// Whatever the poll saw of a key, its release is reported exactly once.
struct SeenRow {
    const char* name;
    std::vector<bool> downAtPolls; // the key at the polls before the message
    bool downAtNext;               // and at the next poll
    std::vector<int> results;      // AnyKeyReleased from the next poll on
};

TEST_F(KeyUpNotes, AKeyThePollSawDownIsLeftToThePoll) {
    const SeenRow rows[] = {
        // The message comes before the poll sees the key up.
        {"pressed at the last poll", {true}, false, {1, 0}},
        {"held over polls", {true, true, true}, false, {1, 0}},
        // The message comes after: the poll has already reported the release.
        {"released at the last poll", {true, false}, false, {0, 0}},
        // Down again at once, as a key the poll saw go down twice.
        {"released and down again", {true, false}, true, {0, 0}},
    };
    for (const SeenRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Counts the releases reported outside the results vector: during the polls before the
        // message and in the clean-up at the end.
        int released = 0;
        for (bool down : row.downAtPolls) {
            host::SetKey(kKeyA, down);
            released += AnyKeyReleased(0);
        }
        NoteKeyUpMessage(WM_KEYUP, kKeyA);
        host::SetKey(kKeyA, row.downAtNext);
        std::vector<int> results;
        for (size_t i = 0; i < row.results.size(); ++i)
            results.push_back(AnyKeyReleased(0));
        EXPECT_EQ(results, row.results);
        // Lets the key go and scans until nothing is reported. This collects the second release of
        // the last row and puts the key back to up for the row that follows.
        host::SetKey(kKeyA, false);
        while (AnyKeyReleased(0))
            ++released;
        // In the last row the polls before the message report 1, the results hold none, and the
        // clean-up adds 1, which makes 2 for two presses. In the first row the single release is
        // in the results, so the sum is 1.
        EXPECT_EQ(released + std::count(results.begin(), results.end(), 1), 1 + row.downAtNext)
            << "one release for each press";
    }
}

TEST_F(KeyUpNotes, ANotedKeyDownAgainIsReleasedThenHeld) {
    NoteKeyUpMessage(WM_KEYUP, kKeyA);
    host::SetKey(kKeyA, true); // tapped, then pressed and held
    // The note wins over the keyboard: the key is down, yet the poll answers released for the tap.
    // The new press then shows as held without a KeyPressed, and its own release is still
    // reported.
    EXPECT_EQ(PollKey(kKeyA), KeyReleased);
    EXPECT_EQ(PollKey(kKeyA), KeyHeld);
    host::SetKey(kKeyA, false);
    EXPECT_EQ(PollKey(kKeyA), KeyReleased);
    EXPECT_EQ(PollKey(kKeyA), KeyUp);
}

TEST_F(KeyUpNotes, NoneIsTakenBeforeTheFirstPollOrWhileAMessageBoxIsUp) {
    // Takes back the effect of the scan in SetUp, so that notes are refused until the next one.
    ForgetKeyUpNotes(); // as at start: never polled
    NoteKeyUpMessage(WM_KEYUP, kKeyA);
    EXPECT_EQ(AnyKeyReleased(0), 0) << "a key let go before the first poll";

    AppState.messageBoxUp = 1;
    NoteKeyUpMessage(WM_LBUTTONUP, 0);
    // The box is gone before the scan, so the scan itself runs normally. The 0 shows that the
    // message was refused when it arrived.
    AppState.messageBoxUp = 0;
    EXPECT_EQ(AnyKeyReleased(0), 0) << "the button that answered the box";
}

TEST_F(KeyUpNotes, NoneSurvivesAMessageBoxOrTheLossOfTheActivation) {
    NoteKeyUpMessage(WM_KEYUP, kKeyA);
    AppState.messageBoxUp = 1;
    // A scan during the box reads no key but does throw away the notes taken before it. Otherwise
    // A's old release would appear once the box has closed.
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_TRUE(host::JournalWith("GetAsyncKeyState").empty());
    AppState.messageBoxUp = 0;
    EXPECT_EQ(AnyKeyReleased(0), 0) << "the box went up in between";

    NoteKeyUpMessage(WM_KEYUP, kKeyA);
    // Does two things: drops A's note and refuses new ones until a scan has run. That is why the
    // first message for B is lost and the second, after the scan, counts.
    ForgetKeyUpNotes();                // the window was deactivated
    NoteKeyUpMessage(WM_KEYUP, kKeyB); // back, before the keys were polled again
    EXPECT_EQ(AnyKeyReleased(0), 0);
    NoteKeyUpMessage(WM_KEYUP, kKeyB); // polled since
    EXPECT_EQ(AnyKeyReleased(0), 1);
}
