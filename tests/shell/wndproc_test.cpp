// The main window procedure: every message row, the mouse rule, pausing and resuming.
#include "input/input.h"
#include "tests/shell/fake_ddraw.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/text.h"
#include "tests/support/windows.h"

#include <string>
#include <vector>

using testing_support::Cp932;

namespace {

// The first line of debug output when lost surfaces are rebuilt, held as UTF-8 and converted to
// code page 932 before it is compared.
const char* kBufferLost = u8"BUFFER LOST:スクリーンバッファを再構築します。\n";

// Sends messages to a main window that is set up as during a run, and checks the state, the return
// value and whether DefWindowProcA was reached. The fakes are members, so they outlive the
// ResetDisplay in TearDown, which destroys the display object that points to them.
class MainWindowProc : public ShellTest {
  protected:
    // Leaves each test with a ready display, a fake primary surface, an empty message queue and an
    // empty journal. The queue has to be drained because creation leaves a WM_PAINT pending, which
    // the paint tests would take for their own.
    void SetUp() override {
        ShellTest::SetUp();
        hwnd = StartRunning();
        ASSERT_NE(hwnd, nullptr);
        name = host::Name(hwnd);
        g_DDraw.primary = &primary;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m); // first paint
        host::ClearJournal();
    }
    // SendMessageA calls the window procedure directly and returns its result, so nothing is left
    // in the queue by the message itself.
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam = 0) {
        return SendMessageA(hwnd, msg, wParam, lParam);
    }
    // Looks for the message as four hex digits in the journal, with the comma closing the field.
    // It uses the stored name, so it also works after the window has been destroyed.
    bool Defaulted(UINT msg) {
        char prefix[64];
        snprintf(prefix, sizeof prefix, "DefWindowProcA(%s, 0x%04x,", name.c_str(), msg);
        return Has(prefix);
    }
    HWND hwnd = nullptr;
    std::string name;
    shell_test::FakeSurface primary;
    shell_test::FakeDirectDraw dd;
};

// WM_ACTIVATE is judged by the low word of wParam, so the minimised flag in the high word changes
// nothing. WM_SIZE is judged by all of it: 0x10000 has the low word of SIZE_RESTORED but does not
// activate. A rebuild happens only on the change from inactive to active, with the primary surface
// lost or absent.
TEST_F(MainWindowProc, ActivationAndSizeFollowTheStateTable) {
    struct Case {
        const char* name;
        int active;
        int closing;
        UINT msg;
        WPARAM wParam;
        HRESULT lost; // IsLost of the primary surface; 1 = no primary surface at all
        int expectedActive;
        bool rebuilt; // "BUFFER LOST" was written
    };
    // 1 cannot be mistaken for an IsLost result used in the table: DD_OK is 0 and the DDERR codes
    // are negative.
    const HRESULT none = 1;
    const Case cases[] = {
        {"deactivated", 1, 0, WM_ACTIVATE, WA_INACTIVE, DD_OK, 0, false},
        {"deactivated while minimised", 1, 0, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), DD_OK, 0,
         false},
        {"minimised", 1, 0, WM_SIZE, SIZE_MINIMIZED, DD_OK, 0, false},
        {"inactive again", 0, 0, WM_ACTIVATE, WA_INACTIVE, DD_OK, 0, false},
        {"activated, surfaces intact", 0, 0, WM_ACTIVATE, WA_ACTIVE, DD_OK, 1, false},
        {"click-activated", 0, 0, WM_ACTIVATE, WA_CLICKACTIVE, DD_OK, 1, false},
        {"activated while minimised", 0, 0, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), DD_OK, 1, false},
        {"restored", 0, 0, WM_SIZE, SIZE_RESTORED, DD_OK, 1, false},
        {"activated, display lost", 0, 0, WM_ACTIVATE, WA_ACTIVE, DDERR_SURFACELOST, 1, true},
        {"restored, no primary surface", 0, 0, WM_SIZE, SIZE_RESTORED, none, 1, true},
        {"already active: nothing", 1, 0, WM_ACTIVATE, WA_ACTIVE, DDERR_SURFACELOST, 1, false},
        {"maximised: nothing", 0, 0, WM_SIZE, SIZE_MAXIMIZED, DD_OK, 0, false},
        {"maximised while active: nothing", 1, 0, WM_SIZE, SIZE_MAXIMIZED, DD_OK, 1, false},
        {"WM_SIZE compares all of wParam", 0, 0, WM_SIZE, 0x10000, DD_OK, 0, false},
        {"closing: deactivation ignored", 1, 1, WM_ACTIVATE, WA_INACTIVE, DD_OK, 1, false},
        {"closing: activation ignored", 0, 1, WM_ACTIVATE, WA_ACTIVE, DDERR_SURFACELOST, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are set directly, so no row depends on the state the row before it left.
        AppState.active = c.active;
        AppState.closing = c.closing;
        primary.lost = c.lost == none ? DD_OK : c.lost;
        g_DDraw.primary = c.lost == none ? nullptr : &primary;
        // The debug output keeps growing over the rows. Its size before the message is also the
        // index of the first line the message adds.
        size_t logged = host::DebugOutput().size();
        host::ClearJournal();
        EXPECT_EQ(Send(c.msg, c.wParam), 0);
        EXPECT_EQ(AppState.active, c.expectedActive);
        // A rebuild logs its device and mode lines after this one (tests/display).
        EXPECT_EQ(host::DebugOutput().size() > logged, c.rebuilt);
        if (c.rebuilt) {
            EXPECT_EQ(host::DebugOutput()[logged], Cp932(kBufferLost));
            // The rebuild has replaced the fake with objects of its own. They are released here,
            // and ready is set again because a new display object starts as not ready, which would
            // make the following rows do nothing.
            ResetDisplay(); // what the rebuild made
            g_DDraw.ready = 1;
        }
        EXPECT_FALSE(Defaulted(c.msg));
    }
}

TEST_F(MainWindowProc, ActivationBeforeDirectDrawIsReadyChangesNothing) {
    g_DDraw.ready = 0;
    // Would cause a rebuild if the surface were looked at, so the empty debug output below proves
    // something.
    primary.lost = DDERR_SURFACELOST;
    const struct {
        int active;
        UINT msg;
        WPARAM wParam;
    } cases[] = {{1, WM_ACTIVATE, WA_INACTIVE},
                 {1, WM_SIZE, SIZE_MINIMIZED},
                 {0, WM_ACTIVATE, WA_ACTIVE},
                 {0, WM_SIZE, SIZE_RESTORED}};
    for (auto& c : cases) {
        AppState.active = c.active;
        // Handled all the same: the result is 0 and only the state stays as it was.
        EXPECT_EQ(Send(c.msg, c.wParam), 0);
        EXPECT_EQ(AppState.active, c.active);
    }
    // Readiness is tested before the surface, which is not even asked whether it is lost.
    EXPECT_EQ(primary.isLostCalls, 0);
    EXPECT_TRUE(host::DebugOutput().empty());
}

// Uses the host's user actions instead of single messages, so the whole series of messages that
// belongs to each action has to end in the right state.
TEST_F(MainWindowProc, UserSwitchingAwayAndBackPausesAndResumesFrames) {
    struct Step {
        const char* name;
        std::function<void()> act;
        int active;
    };
    // The steps build on each other: each one starts from the state the step before it left, so
    // their order cannot be changed.
    const std::vector<Step> steps = {
        {"Alt+Tab away", [] { host::SwitchAway(); }, 0},
        {"clicked back", [] { host::SwitchBack(true); }, 1},
        {"minimised", [this] { host::Minimize(hwnd); }, 0},
        {"restored from the taskbar", [this] { host::Restore(hwnd); }, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(AppState.active, s.active);
    }
    EXPECT_TRUE(host::DebugOutput().empty());
    // The centred position on a 1024x768 desktop: left is (1024 - 640) / 2 = 192 and bottom is 144
    // + 480 = 624.
    EXPECT_EQ(AppState.clientRect.left, 192) << "WM_MOVE after the restore placed it again";
    EXPECT_EQ(AppState.clientRect.bottom, 624);
}

// Moves are compared with the first position, not with the previous one. From 100,100 the moves to
// 100,120 and 105,100 each share a coordinate with it, and only 105,120 counts. A stored x of 0
// means that no position is held, so after 0,50 the move to 7,50 becomes the first.
TEST_F(MainWindowProc, MouseMovedNeedsBothCoordinatesToDifferFromTheFirstPosition) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> moves;
        std::vector<int> moved; // mouseMoved after each
    };
    const Case cases[] = {
        {"same x or same y does not count",
         {{100, 100}, {100, 120}, {105, 100}, {105, 120}},
         {0, 0, 0, 1}},
        {"x 0 first counts as no position", {{0, 50}, {7, 50}, {8, 50}, {8, 51}}, {0, 0, 0, 1}},
        {"the first position itself never counts", {{300, 200}}, {0}},
        {"coordinates are unsigned 16-bit", {{0xFFFF, 0xFFFF}, {0xFFFE, 0xFFFE}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first position is global and would otherwise carry over from the row before.
        firstMouseX = firstMouseY = 0;
        AppState.mouseMoved = 0;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            EXPECT_EQ(Send(WM_MOUSEMOVE, 0, MAKELPARAM(c.moves[i].first, c.moves[i].second)), 0);
            EXPECT_EQ(AppState.mouseMoved, c.moved[i]) << "move " << i;
        }
    }
    // The first position of the last row is kept, not replaced by the later move, and is held as
    // 65535 and not as -1.
    EXPECT_EQ(firstMouseX, 0xFFFF);
    EXPECT_FALSE(Defaulted(WM_MOUSEMOVE));
}

// The value is compared without masking off the low four bits, so SC_SCREENSAVE with one of them
// set goes to the default handling. For the exact value the procedure answers 1 itself.
TEST_F(MainWindowProc, SysCommandScreenSaveIsRecognisedOnlyAsAWhole) {
    struct Case {
        WPARAM wParam;
        LRESULT result;
        bool defaulted;
    };
    const Case cases[] = {
        {SC_SCREENSAVE, 1, false},      {SC_SCREENSAVE | 1, 0, true},
        {SC_SCREENSAVE | 0xF, 0, true}, {SC_SCREENSAVE + 0x10, 0, true},
        {SC_RESTORE, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wParam);
        host::ClearJournal();
        EXPECT_EQ(Send(WM_SYSCOMMAND, c.wParam), c.result);
        EXPECT_EQ(Defaulted(WM_SYSCOMMAND), c.defaulted);
        EXPECT_TRUE(IsWindow(hwnd));
    }
    Send(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(IsWindow(hwnd)) << "SC_CLOSE takes the default way to WM_CLOSE";
}

// The key is compared by the low 16 bits of wParam: 0x1001B gives 0x1B, which is VK_ESCAPE. A
// match sets closing and destroys the window while the message is still being handled.
TEST_F(MainWindowProc, QuitKeyRequestsTheCloseOnThePress) {
    struct Case {
        int quitKey;
        WPARAM wParam;
        bool closes;
    };
    const Case cases[] = {
        {VK_ESCAPE, VK_ESCAPE, true}, {VK_ESCAPE, 0x1001B, true}, // low 16 bits
        {VK_ESCAPE, VK_SPACE, false}, {'Q', 'Q', true},           {'Q', VK_ESCAPE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quitKey) + " / " + std::to_string(c.wParam));
        // A row that closes has destroyed its window, so each row starts the program afresh and
        // renews the handle and name that the helpers use.
        Restart();
        hwnd = StartRunning();
        // After StartRunning, because setting up the application makes Escape the quit key.
        SetQuitKey(c.quitKey);
        name = host::Name(hwnd);
        host::ClearJournal();
        EXPECT_EQ(Send(WM_KEYDOWN, c.wParam), 0);
        EXPECT_FALSE(Defaulted(WM_KEYDOWN));
        EXPECT_EQ(AppState.closing, c.closes ? 1 : 0);
        EXPECT_EQ(IsWindow(hwnd) == FALSE, c.closes);
        MSG m;
        // Filtered to WM_QUIT and left in the queue, so other waiting messages cannot be mistaken
        // for it.
        bool quit = PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
        EXPECT_EQ(quit, c.closes) << "WM_DESTROY posts WM_QUIT";
    }
}

TEST_F(MainWindowProc, NoSysKeyUpReachesTheDefaultHandlingAndAltEnterIsOff) {
    const DWORD startFlags = g_DDraw.coopFullScreen;
    // Full-screen flags to start from, so that a switch to a window on Alt+Enter would show as a
    // change.
    g_DDraw.coopFlags = startFlags;
    for (WPARAM key : {(WPARAM)VK_RETURN, (WPARAM)VK_ESCAPE, (WPARAM)VK_TAB, (WPARAM)VK_SPACE,
                       (WPARAM)VK_MENU}) {
        SCOPED_TRACE(key);
        // In the lParam, bit 29 says that Alt is held and the low word is a repeat count of 1, as
        // for a real key released together with Alt.
        EXPECT_EQ(Send(WM_SYSKEYUP, key, 0x20000001), 0);
        EXPECT_EQ(g_DDraw.coopFlags, startFlags) << "NoModeToggle is set";
    }
    EXPECT_FALSE(Defaulted(WM_SYSKEYUP));
}

// A release that falls between two polls would be lost to a scan of the key states alone, so the
// window procedure notes it and the next AnyKeyReleased reports it. Noting does not change how the
// message is answered. For the X buttons the high word of wParam tells which one it was.
TEST_F(MainWindowProc, KeyAndButtonReleasesAreNotedForTheNextScanAndKeepTheirHandling) {
    struct Case {
        const char* name;
        UINT msg;
        WPARAM wParam;
        int vk;
        bool defaulted;
        LRESULT result;
    };
    const Case cases[] = {
        {"key up", WM_KEYUP, VK_SPACE, VK_SPACE, true, 0},
        {"system key up", WM_SYSKEYUP, 'A', 'A', false, 0},
        {"Alt+Enter up, no mode switch", WM_SYSKEYUP, VK_RETURN, VK_RETURN, false, 0},
        {"left button up", WM_LBUTTONUP, 0, VK_LBUTTON, true, 0},
        {"right button up", WM_RBUTTONUP, 0, VK_RBUTTON, true, 0},
        {"middle button up", WM_MBUTTONUP, 0, VK_MBUTTON, true, 0},
        // Handled, as the documentation asks of a window procedure that handles it.
        {"first X button up", WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), VK_XBUTTON1, false, TRUE},
        {"second X button up", WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), VK_XBUTTON2, false, TRUE},
    };
    ASSERT_EQ(AnyKeyReleased(0), 0); // a frame's poll: every key up
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::ClearJournal();
        EXPECT_EQ(Send(c.msg, c.wParam, MAKELPARAM(10, 10)), c.result);
        EXPECT_EQ(Defaulted(c.msg), c.defaulted);
        // The poll has to come first, as it turns the noted release into the KeyReleased state
        // read next. The second poll returns 0: one release is reported once.
        EXPECT_EQ(AnyKeyReleased(0), 1);
        EXPECT_EQ(KeyStates[c.vk], KeyReleased);
        EXPECT_EQ(AnyKeyReleased(0), 0);
    }
    EXPECT_TRUE(IsWindow(hwnd)) << "the scan reports; the frame closes";
}

// Leaving discards noted releases, so the key used to switch away does not count as input on
// return. The button release after reactivation is not reported either, because no poll has yet
// seen the keys since the window came back.
TEST_F(MainWindowProc, AReleaseBeforeTheWindowLostTheActivationIsForgotten) {
    struct Case {
        const char* name;
        UINT msg;
        WPARAM wParam;
    };
    const Case leaving[] = {
        {"deactivated", WM_ACTIVATE, WA_INACTIVE},
        {"minimised", WM_SIZE, SIZE_MINIMIZED},
    };
    for (const Case& c : leaving) {
        SCOPED_TRACE(c.name);
        // Starts each row from a poll with no release pending, so the 0 at the end is not owed to
        // the row before.
        ASSERT_EQ(AnyKeyReleased(0), 0);
        Send(WM_KEYUP, VK_SPACE);
        Send(c.msg, c.wParam);
        // Makes sure that the window really was inactive; without that change there would be
        // nothing to forget.
        ASSERT_EQ(AppState.active, 0);
        Send(WM_ACTIVATE, WA_ACTIVE);
        ASSERT_EQ(AppState.active, 1);
        Send(WM_LBUTTONUP, 0); // back, before a frame polled the keys
        EXPECT_EQ(AnyKeyReleased(0), 0);
    }
}

TEST_F(MainWindowProc, MenuLoopSuspendsPresentationAndTheFrameButtonsEndIt) {
    // Releases the real object before the pointer is overwritten; otherwise nothing would hold it
    // any more and it would stay alive.
    g_DDraw.ReleaseDirectDraw(); // the fake stands in for it
    g_DDraw.dd = &dd;
    EXPECT_EQ(Send(WM_ENTERMENULOOP, 0), 0);
    EXPECT_EQ(g_DDraw.paused, 1);
    // The fake counts the flips to the GDI surface, which make visible what GDI draws, such as the
    // menu. One is made on entering the loop.
    EXPECT_EQ(dd.flips, 1);
    int draw = host::JournalFind("DrawMenuBar(" + name + ")");
    // 0x400 is RDW_FRAME, which has the window's frame redrawn as well. It follows DrawMenuBar.
    int redraw = host::JournalFind("RedrawWindow(" + name + ", 0, 0, 0x400)");
    EXPECT_NE(draw, -1);
    EXPECT_GT(redraw, draw);
    EXPECT_EQ(Send(WM_EXITMENULOOP, 0), 0);
    EXPECT_EQ(g_DDraw.paused, 0);
    EXPECT_FALSE(Defaulted(WM_ENTERMENULOOP));
    EXPECT_FALSE(Defaulted(WM_EXITMENULOOP));

    // These also clear the pause, in case no WM_EXITMENULOOP does, and then go on to the default
    // handling, which the frame's buttons and moving need.
    for (UINT msg : {(UINT)WM_NCLBUTTONDOWN, (UINT)WM_NCLBUTTONUP, (UINT)WM_EXITSIZEMOVE}) {
        SCOPED_TRACE(msg);
        g_DDraw.paused = 1;
        host::ClearJournal();
        Send(msg, 2);
        EXPECT_EQ(g_DDraw.paused, 0);
        EXPECT_TRUE(Defaulted(msg));
    }

    g_DDraw.dd = nullptr; // before DirectDraw: no flip, the rest as before
    host::ClearJournal();
    Send(WM_ENTERMENULOOP, 0);
    EXPECT_EQ(g_DDraw.paused, 1);
    // Still the single flip from before: with no DirectDraw object the flip is skipped, while the
    // pause and the menu drawing go on.
    EXPECT_EQ(dd.flips, 1);
    EXPECT_TRUE(Has("DrawMenuBar(" + name + ")"));
}

// The rectangle is the window's client area in screen coordinates: moved to 30,40 it ends at 30 +
// 640 = 670 and 40 + 480 = 520.
TEST_F(MainWindowProc, MoveRecordsTheClientAreaInScreenCoordinates) {
    SetWindowPos(hwnd, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(AppState.clientRect.left, 30);
    EXPECT_EQ(AppState.clientRect.top, 40);
    EXPECT_EQ(AppState.clientRect.right, 670);
    EXPECT_EQ(AppState.clientRect.bottom, 520);

    // With a caption the client area starts inside the frame.
    SetWindowLongA(hwnd, GWL_STYLE, (LONG)(WS_POPUP | WS_CAPTION | WS_VISIBLE));
    // A new style does not take effect on the frame until SWP_FRAMECHANGED has it worked out
    // again. That shifts the client area, and the resulting WM_MOVE updates the record although
    // the window stays where it is.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The border takes 3 pixels on each side and the caption 19 more at the top: 30 + 3 = 33, 40 +
    // 3 + 19 = 62, 670 - 3 = 667 and 520 - 3 = 517.
    EXPECT_EQ(AppState.clientRect.left, 33);
    EXPECT_EQ(AppState.clientRect.top, 62);
    EXPECT_EQ(AppState.clientRect.right, 667);
    EXPECT_EQ(AppState.clientRect.bottom, 517);
    EXPECT_FALSE(Defaulted(WM_MOVE));
}

// Plays a list box in which the fifth entry is selected, index 4, and leaves the rest to the
// default handling.
LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == LB_GETCURSEL) return 4;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(MainWindowProc, ListDoubleClickTakesTheSelection) {
    ASSERT_NE(testing_support::RegisterWindowClass("List", ListProc), 0);
    // For a child window the menu argument carries its identifier, here 1, by which the main
    // window finds the list.
    ASSERT_NE(CreateWindowExA(0, "List", "", WS_CHILD, 0, 0, 10, 10, hwnd,
                              reinterpret_cast<HMENU>(1), host::Instance(), nullptr),
              nullptr);
    struct Case {
        WPARAM wParam;
        int selection;
    };
    // Both halves of wParam must fit: the low word is the control's identifier, the high word the
    // notification. The first row has another identifier, the second another notification, and
    // both leave the selection alone.
    const Case cases[] = {
        {MAKEWPARAM(2, LBN_DBLCLK), -7},
        {MAKEWPARAM(1, 1), -7},
        {MAKEWPARAM(1, LBN_DBLCLK), 4},
    };
    for (const Case& c : cases) {
        // -7 is neither the list's answer nor LB_ERR, which is -1, so an unwanted write would be
        // seen.
        AppState.listSelection = -7;
        EXPECT_EQ(Send(WM_COMMAND, c.wParam), 0);
        EXPECT_EQ(AppState.listSelection, c.selection) << std::hex << c.wParam;
    }
    EXPECT_FALSE(Defaulted(WM_COMMAND));
}

// The rows combine active and inactive with the normal and the full-screen level. In each the
// update region has to be validated, since Windows goes on producing WM_PAINT for as long as it is
// not.
TEST_F(MainWindowProc, PaintOnlyValidatesWhileActiveOrFullScreen) {
    const struct {
        int active;
        DWORD coopFlags;
    } cases[] = {{1, DDSCL_NORMAL},
                 {1, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE},
                 {0, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE},
                 {0, DDSCL_NORMAL}};
    for (auto& c : cases) {
        AppState.active = c.active;
        g_DDraw.coopFlags = c.coopFlags;
        InvalidateRect(hwnd, nullptr, TRUE);
        host::ClearJournal();
        MSG m;
        // The queue was emptied in SetUp, so the invalidation accounts for the message found here.
        // PM_REMOVE does not take a WM_PAINT away for good; only validating the window does.
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(m.message, (UINT)WM_PAINT);
        EXPECT_EQ(DispatchMessageA(&m), 0);
        EXPECT_TRUE(Has("BeginPaint(" + name + ")"));
        EXPECT_TRUE(Has("EndPaint(" + name + ")"));
        EXPECT_FALSE(Defaulted(WM_PAINT));
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "validated";
    }
}

TEST_F(MainWindowProc, AFailedBeginPaintEndsThePaintWithoutADeviceContextAndPaintsNextTime) {
    InvalidateRect(hwnd, nullptr, TRUE);
    // Fails a single call with a null device context, so the second paint below gets a real one.
    host::FailCall("BeginPaint", 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(m.message, (UINT)WM_PAINT);
    EXPECT_EQ(DispatchMessageA(&m), 0); // the stand-in aborts on an EndPaint with a stray DC
    EXPECT_TRUE(Has("EndPaint(" + name + ")"));
    // Still invalid: Windows sends WM_PAINT again, and this time the paint goes through.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(m.message, (UINT)WM_PAINT);
    EXPECT_EQ(DispatchMessageA(&m), 0);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "validated";
}

// With the display ready the palette is rebuilt (tests/display).
TEST_F(MainWindowProc, PaletteRequestWithoutDirectDrawIsNotHandledByDefault) {
    g_DDraw.ready = 0;
    // 0 tells the system that no palette was realised.
    EXPECT_EQ(Send(WM_QUERYNEWPALETTE, 0), 0);
    EXPECT_FALSE(Defaulted(WM_QUERYNEWPALETTE));
    EXPECT_TRUE(host::MessageBoxes().empty());
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(MainWindowProc, MciNotificationsNeverReachTheDefaultHandling) {
    // The four results an MCI command can report: successful, superseded, aborted and failed. None
    // of them is passed on.
    for (WPARAM w : {(WPARAM)1, (WPARAM)2, (WPARAM)4, (WPARAM)8})
        EXPECT_EQ(Send(MM_MCINOTIFY, w), 0);
    EXPECT_FALSE(Defaulted(MM_MCINOTIFY));
}

// WM_KEYUP is among them because noting a release does not replace the default handling.
TEST_F(MainWindowProc, OtherMessagesGoToTheDefaultHandling) {
    for (UINT msg : {(UINT)WM_ACTIVATEAPP, (UINT)WM_SETCURSOR, (UINT)WM_KEYUP, (UINT)WM_CHAR,
                     (UINT)WM_LBUTTONDOWN, (UINT)WM_USER}) {
        SCOPED_TRACE(msg);
        Send(msg, 0);
        EXPECT_TRUE(Defaulted(msg));
    }
    EXPECT_EQ(Send(WM_ERASEBKGND, 0), 1) << "the default's result is passed on";
    // The default handling of WM_CLOSE destroys the window. closing stays 0, in contrast to the
    // quit key, which sets it.
    Send(WM_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(AppState.closing, 0) << "only RequestClose marks the close";
    MSG m;
    // With the window gone, WM_QUIT is what remains in the queue. Its wParam is the exit code
    // handed to PostQuitMessage.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, (WPARAM)0);
}

} // namespace
