// The cursor: ClipCursorToWindow, and PollCursor in client coordinates held inside the
// display mode.
#include "tests/input/input_fixture.h"
#include "tests/support/windows.h"

// The PollCursor tests put a window in AppState.hWnd, place the cursor in screen pixels and read
// CursorPos, which PollCursor fills in client pixels.
class Cursor : public InputTest {
  protected:
    // A borderless window whose client area starts at (left, top) on the screen.
    HWND Window(int left, int top, int width, int height) {
        HWND hwnd = testing_support::MakeWindow("Cursor test", testing_support::PlainProc, "",
                                                WS_POPUP | WS_VISIBLE, left, top, width, height);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one. A failed creation is recorded and the test goes on with
        // a null handle.
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }
};

TEST_F(Cursor, PollCursorGivesClientCoordinatesHeldInsideTheDisplayMode) {
    AppState.hWnd = Window(100, 50, 640, 480);
    struct Row {
        const char* name;
        int screenX, screenY;
        LONG x, y;
    };
    // The client area covers screen x 100 to 739 and y 50 to 529. The expected value is the screen
    // position minus (100, 50), held in 0 to 639 and 0 to 479: x 740 gives 640, which becomes 639,
    // while x 60 gives -40, which becomes 0.
    const Row rows[] = {
        {"inside", 300, 250, 200, 200},
        {"top-left corner", 100, 50, 0, 0},
        {"left of and above the window", 40, 10, 0, 0},
        {"left of the window only", 60, 300, 0, 250},
        {"last pixel", 739, 529, 639, 479},
        {"on the right and bottom edges", 740, 530, 639, 479},
        {"far beyond", 1000, 700, 639, 479},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::MoveCursor(row.screenX, row.screenY);
        PollCursor();
        EXPECT_EQ(CursorPos.x, row.x);
        EXPECT_EQ(CursorPos.y, row.y);
    }
}

TEST_F(Cursor, PollCursorClampsToTheDisplayModeNotTheWindow) {
    AppState.hWnd = Window(0, 0, 640, 480);
    // The mode is smaller than the window here. Client x 400 lies inside the 640 pixel window but
    // past the mode, so it becomes 319, while y 100 passes unchanged: the axes are held
    // separately.
    g_DDraw.width = 320;
    g_DDraw.height = 240;
    host::MoveCursor(400, 100);
    PollCursor();
    EXPECT_EQ(CursorPos.x, 319);
    EXPECT_EQ(CursorPos.y, 100);
    host::MoveCursor(100, 300);
    PollCursor();
    EXPECT_EQ(CursorPos.x, 100);
    EXPECT_EQ(CursorPos.y, 239);
}

TEST_F(Cursor, PollCursorReadsTheScreenPositionThenConvertsIt) {
    HWND hwnd = Window(100, 50, 640, 480);
    AppState.hWnd = hwnd;
    host::MoveCursor(300, 250);
    host::ClearJournal();
    PollCursor();
    // The whole journal is compared, so an additional host call in PollCursor fails this too. The
    // 300, 250 shows that the position just read is the one converted.
    EXPECT_EQ(host::Journal(),
              (std::vector<std::string>{"GetCursorPos()",
                                        "ScreenToClient(" + host::Name(hwnd) + ", 300, 250)"}));
}

TEST_F(Cursor, PollCursorKeepsTheLastPositionWhenTheCursorCannotBeRead) {
    AppState.hWnd = Window(100, 50, 640, 480);
    host::MoveCursor(300, 250);
    PollCursor();
    // ASSERT, since the checks after the failed read prove nothing unless the first poll stored
    // 300 - 100 = 200.
    ASSERT_EQ(CursorPos.x, 200);
    host::FailCall("GetCursorPos", FALSE);
    host::ClearJournal();
    PollCursor();
    EXPECT_EQ(CursorPos.x, 200);
    EXPECT_EQ(CursorPos.y, 200);
    // An index of -1 means no such line in the journal: after a failed read the conversion is not
    // tried.
    EXPECT_EQ(host::JournalFind("ScreenToClient"), -1);
}

TEST_F(Cursor, ClipCursorToWindowConfinesToTheClientAreaAndFrees) {
    AppState.clientRect = RECT{100, 50, 740, 530};
    // Starts outside the rectangle, so that x 100 further down shows the clip itself moved the
    // cursor.
    host::MoveCursor(10, 10);
    ClipCursorToWindow(1);
    RECT clip = {};
    ASSERT_TRUE(host::CursorClip(&clip));
    EXPECT_EQ(clip.left, 100);
    EXPECT_EQ(clip.top, 50);
    EXPECT_EQ(clip.right, 740);
    EXPECT_EQ(clip.bottom, 530);
    EXPECT_EQ(host::CursorPosition().x, 100);

    ClipCursorToWindow(0);
    EXPECT_FALSE(host::CursorClip(nullptr));
    EXPECT_EQ(host::JournalWith("ClipCursor"),
              (std::vector<std::string>{"ClipCursor(100, 50, 740, 530)", "ClipCursor(0)"}));
}
