// Keys and mouse buttons: the four-value machine, PollKey and AnyKeyReleased over the
// stand-in's scripted keyboard.
#include "tests/input/input_fixture.h"

static_assert(sizeof(KeyState) == 1, "a KeyState is one byte");

namespace {

const int kKeyA = 0x41;
const int kKeyB = 0x42;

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
        KeyStates[kKeyA] = row.previous;
        host::SetKey(kKeyA, row.down);
        EXPECT_EQ(PollKey(kKeyA), row.next)
            << "previous " << (int)row.previous << ", key " << (row.down ? "down" : "up");
        EXPECT_EQ(KeyStates[kKeyA], row.next);
    }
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
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"),
              std::vector<std::string>(6, "GetAsyncKeyState(65)"));
}

TEST_F(Keys, KeyDownAgainRightAfterItsReleaseIsHeldNotPressed) {
    host::SetKey(kKeyA, true);
    PollKey(kKeyA);
    host::SetKey(kKeyA, false);
    EXPECT_EQ(PollKey(kKeyA), KeyReleased);
    host::SetKey(kKeyA, true);
    EXPECT_EQ(PollKey(kKeyA), KeyHeld);
}

TEST_F(Keys, KeyPressedAndReleasedBetweenPollsIsNeverSeen) {
    // The keyboard still reports "pressed since the last call" in bit 0; only the current
    // state counts.
    host::TapKey(kKeyA);
    EXPECT_EQ(PollKey(kKeyA), KeyUp);
    host::TapKey(kKeyA);
    EXPECT_EQ(AnyKeyReleased(1), 0);
    EXPECT_EQ(KeyStates[kKeyA], KeyUp);
}

TEST_F(Keys, PollKeyWhileAMessageBoxIsUpReadsNothingAndChangesNothing) {
    KeyStates[kKeyA] = KeyPressed; // down at the last poll, up now
    AppState.messageBoxUp = 1;
    EXPECT_EQ(PollKey(kKeyA), KeyUp);
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_EQ(KeyStates[kKeyA], KeyPressed);
    EXPECT_TRUE(host::JournalWith("GetAsyncKeyState").empty());

    AppState.messageBoxUp = 0;
    EXPECT_EQ(PollKey(kKeyA), KeyReleased);
}

TEST_F(Keys, CodesOutsideTheTableAreNotReadAndChangeNoKey) {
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
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, 255));
    EXPECT_EQ(KeyStates[kKeyA], KeyPressed);
}

TEST_F(Keys, TwoKeysReleasedInOneFrameAreReportedLowerCodeFirst) {
    host::SetKey(kKeyA, true);
    host::SetKey(kKeyB, true);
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
    EXPECT_EQ(AnyKeyReleased(0), 1);
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, kKeyB));
    EXPECT_EQ(KeyStates[kKeyA], KeyUp);
    EXPECT_EQ(KeyStates[kKeyB], KeyReleased);

    host::ClearJournal();
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, 255));
    EXPECT_EQ(KeyStates[kKeyB], KeyUp);
}

TEST_F(Keys, ReleasingAMouseButtonCountsAsAKeyRelease) {
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) {
        SCOPED_TRACE("button " + std::to_string(button));
        host::SetKey(button, true);
        ASSERT_EQ(AnyKeyReleased(0), 0);
        host::SetKey(button, false);
        host::ClearJournal();
        EXPECT_EQ(AnyKeyReleased(0), 1);
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, button));
        EXPECT_EQ(AnyKeyReleased(0), 0); // reported once
    }
}

TEST_F(Keys, MouseMovementIsConsumedAndCountsOnlyWhenAsked) {
    struct Row {
        int mouseCounts;
        int result;
    };
    for (Row row : {Row{0, 0}, Row{1, 1}}) {
        SCOPED_TRACE("mouse counts " + std::to_string(row.mouseCounts));
        AppState.mouseMoved = 1;
        host::ClearJournal();
        EXPECT_EQ(AnyKeyReleased(row.mouseCounts), row.result);
        EXPECT_EQ(AppState.mouseMoved, 0);
        EXPECT_EQ(host::JournalWith("GetAsyncKeyState"), KeyScan(0, 255));
        EXPECT_EQ(AnyKeyReleased(row.mouseCounts), 0); // consumed
    }
}

TEST_F(Keys, AKeyReleaseEndsTheScanBeforeTheMouseFlagIsLookedAt) {
    host::SetKey(kKeyA, true);
    PollKey(kKeyA);
    host::SetKey(kKeyA, false);
    AppState.mouseMoved = 1;
    EXPECT_EQ(AnyKeyReleased(0), 1);
    EXPECT_EQ(AppState.mouseMoved, 1);
    EXPECT_EQ(AnyKeyReleased(0), 0);
    EXPECT_EQ(AppState.mouseMoved, 0);
}
