// The stand-in's window manager where it is subtle: message order on creation, activation
// and destruction, the queue's order, blocking calls with scheduled actions, the modal box.
#include "tests/support/fixture.h"
#include "tests/support/windows.h"

#include <cstdio>
#include <string>
#include <vector>

using testing_support::PaintingProc;
using testing_support::PlainProc;

namespace {

std::string Msg(HWND hwnd, UINT msg, const std::string& wParam, const std::string& lParam) {
    char buf[160];
    snprintf(buf, sizeof buf, "WndProc(%s, 0x%04x, %s, %s)", host::Name(hwnd).c_str(), msg,
             wParam.c_str(), lParam.c_str());
    return buf;
}

std::string Hex(unsigned long long v) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%llx", v);
    return buf;
}

class StandInWindows : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        Register("Test", PaintingProc);
        Register("Plain", PlainProc);
    }
    void Register(const char* name, WNDPROC proc) {
        ASSERT_NE(testing_support::RegisterWindowClass(name, proc), 0);
    }
    HWND Create(DWORD style, int x, int y, int w, int h, HWND parent = nullptr,
                const char* cls = "Test") {
        return CreateWindowExA(0, cls, "title", style, x, y, w, h, parent, nullptr,
                               host::Instance(), nullptr);
    }
    static std::vector<std::string> Delivered() { return host::JournalWith("WndProc("); }
};

TEST_F(StandInWindows, VisibleTopLevelWindowIsCreatedSizedShownAndActivated) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 10, 20, 200, 100);
    ASSERT_NE(w, nullptr);
    // The focus last: DefWindowProcA gives it as the window is activated.
    EXPECT_EQ(Delivered(), (std::vector<std::string>{
                               Msg(w, WM_NCCREATE, "0x0", "cs"),
                               Msg(w, WM_CREATE, "0x0", "cs"),
                               Msg(w, WM_SIZE, "0x0", Hex(0x006400C8)),
                               Msg(w, WM_MOVE, "0x0", Hex(0x0014000A)),
                               Msg(w, WM_SHOWWINDOW, "0x1", "0x0"),
                               Msg(w, WM_ACTIVATEAPP, "0x1", "0x0"),
                               Msg(w, WM_NCACTIVATE, "0x1", "0x0"),
                               Msg(w, WM_ACTIVATE, "0x1", "0x0"),
                               Msg(w, WM_SETFOCUS, "0x0", "0x0"),
                           }));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(host::FocusWindow(), w);
    char title[16];
    EXPECT_EQ(GetWindowTextA(w, title, sizeof title), 5);
    EXPECT_STREQ(title, "title");

    // It needs painting: WM_PAINT comes from the queue until BeginPaint validates it.
    host::ClearJournal();
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_PAINT);
    EXPECT_EQ(m.hwnd, w);
    DispatchMessageA(&m);
    EXPECT_NE(host::JournalFind("WndProc(" + host::Name(w) + ", 0x0014"), -1) << "WM_ERASEBKGND";
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(StandInWindows, SecondWindowTakesActivationWithoutAnotherActivateApp) {
    HWND a = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    host::ClearJournal();
    HWND b = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    std::vector<std::string> all = Delivered();
    ASSERT_GT(all.size(), 5u);
    std::vector<std::string> tail(all.begin() + 5, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        Msg(a, WM_NCACTIVATE, "0x0", host::Name(b)),
                        Msg(a, WM_ACTIVATE, "0x0", host::Name(b)),
                        Msg(b, WM_NCACTIVATE, "0x1", host::Name(a)),
                        Msg(b, WM_ACTIVATE, "0x1", host::Name(a)),
                        Msg(a, WM_KILLFOCUS, host::Name(b), "0x0"),
                        Msg(b, WM_SETFOCUS, host::Name(a), "0x0"),
                    }));
    EXPECT_EQ(host::FocusWindow(), b);
}

TEST_F(StandInWindows, ChildWindowsNeedALiveParentAndAreNotActivated) {
    EXPECT_EQ(Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, nullptr), nullptr);
    EXPECT_EQ(Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, reinterpret_cast<HWND>(0x1234)), nullptr);
    EXPECT_TRUE(host::JournalWith("WndProc(").empty());

    HWND parent = Create(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 300, 200);
    host::ClearJournal();
    HWND child = Create(WS_CHILD | WS_VISIBLE, 5, 6, 30, 40, parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{
                               Msg(child, WM_NCCREATE, "0x0", "cs"),
                               Msg(child, WM_CREATE, "0x0", "cs"),
                               Msg(child, WM_SIZE, "0x0", Hex(0x0028001E)),
                               Msg(child, WM_MOVE, "0x0", Hex(0x00060005)),
                               Msg(child, WM_SHOWWINDOW, "0x1", "0x0"),
                           }));
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetActiveWindow(), parent);
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r)); // inside the parent's 1-pixel border
    EXPECT_EQ(r.left, 106);
    EXPECT_EQ(r.top, 57);
    EXPECT_EQ(r.right, 136);
    EXPECT_EQ(r.bottom, 97);
    // FindWindowA sees top-level windows only.
    EXPECT_EQ(FindWindowA("Test", nullptr), parent);
    DestroyWindow(parent);
    EXPECT_EQ(FindWindowA("Test", nullptr), nullptr);
}

TEST_F(StandInWindows, DestroyWindowDeactivatesThenDestroysParentBeforeChildren) {
    HWND parent = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    PostMessageA(child, WM_USER, 1, 2);
    PostMessageA(parent, WM_USER, 3, 4);
    int before = host::LiveObjects();
    host::ClearJournal();
    // Names of the handles while they are alive.
    std::vector<std::string> expected = {
        Msg(parent, WM_NCACTIVATE, "0x0", "0x0"),  Msg(parent, WM_ACTIVATE, "0x0", "0x0"),
        Msg(parent, WM_ACTIVATEAPP, "0x0", "0x0"), Msg(parent, WM_KILLFOCUS, "0x0", "0x0"),
        Msg(parent, WM_DESTROY, "0x0", "0x0"),     Msg(child, WM_DESTROY, "0x0", "0x0"),
        Msg(child, WM_NCDESTROY, "0x0", "0x0"),    Msg(parent, WM_NCDESTROY, "0x0", "0x0"),
    };

    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(Delivered(), expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(host::LiveObjects(), before - 2);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "their posted messages went too";
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(StandInWindows, DefaultHandlingOfCloseAndSysCommand) {
    struct Case {
        const char* name;
        UINT msg;
        WPARAM wParam;
        bool destroyed;
    };
    const Case cases[] = {
        {"WM_CLOSE", WM_CLOSE, 0, true},
        {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE, true},
        {"SC_CLOSE with low bits", WM_SYSCOMMAND, SC_CLOSE | 2, true},
        {"SC_SCREENSAVE", WM_SYSCOMMAND, SC_SCREENSAVE, false},
        {"WM_KEYDOWN", WM_KEYDOWN, VK_ESCAPE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = Create(WS_POPUP, 0, 0, 10, 10, nullptr, "Plain");
        const std::string closeLine = Msg(w, WM_CLOSE, "0x0", "0x0");
        host::ClearJournal();
        EXPECT_EQ(SendMessageA(w, c.msg, c.wParam, 0), 0);
        EXPECT_EQ(IsWindow(w) == FALSE, c.destroyed);
        EXPECT_EQ(host::JournalFind(closeLine) != -1, c.destroyed);
        if (!c.destroyed) DestroyWindow(w);
    }
    HWND w = Create(WS_POPUP, 0, 0, 10, 10, nullptr, "Plain");
    EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_NE(host::JournalFind("DefWindowProcA(" + host::Name(w) + ", 0x0014, 0x0, 0x0)"), -1);
}

TEST_F(StandInWindows, QueueGivesPostedThenQuitThenInputThenPaint) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    host::PostInput(w, WM_KEYDOWN, 'A', 0);
    PostQuitMessage(7);
    PostMessageA(w, WM_USER, 1, 0);
    PostMessageA(nullptr, WM_USER + 1, 2, 0);

    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER) << "PM_NOREMOVE leaves it";
    std::vector<UINT> order;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, (WPARAM)7);
        }
        if (m.message == WM_PAINT) DispatchMessageA(&m);
        if (m.message == WM_KEYDOWN) TranslateMessage(&m); // posts WM_CHAR 'a'
    }
    EXPECT_EQ(order,
              (std::vector<UINT>{WM_USER, WM_USER + 1, WM_QUIT, WM_KEYDOWN, WM_CHAR, WM_PAINT}));
}

TEST_F(StandInWindows, GetMessageWaitsForScheduledActionsAndEndsOnQuit) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    host::SetTime(1000);
    host::At(1500, [w] { PostMessageA(w, WM_USER, 0, 0); });
    host::At(1800, [] { PostQuitMessage(3); });
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, (UINT)WM_USER);
    EXPECT_EQ(host::Time(), 1500u);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, (WPARAM)3);
    EXPECT_EQ(host::Time(), 1800u);
}

TEST_F(StandInWindows, WaitMessageReturnsOnQueuedOrDeliveredMessagesOnly) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    // Something queued: at once.
    PostMessageA(w, WM_USER, 0, 0);
    host::At(100, [] {});
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(host::Time(), 0u);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // An action that delivers nothing does not end the wait; one that sends a message does.
    int seen = 0;
    host::At(200, [w, &seen] {
        ++seen;
        SendMessageA(w, WM_USER, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(host::Time(), 200u);
    EXPECT_EQ(seen, 1);
}

using StandInWindowsDeathTest = StandInWindows;

TEST_F(StandInWindowsDeathTest, BlockingWithNothingScheduledAbortsInsteadOfHanging) {
    MSG m;
    EXPECT_DEATH(WaitMessage(), "WaitMessage: the queue is empty and nothing is scheduled");
    EXPECT_DEATH(GetMessageA(&m, nullptr, 0, 0), "GetMessageA: the queue is empty");
}

TEST_F(StandInWindowsDeathTest, PaintHandlerThatNeverValidatesAborts) {
    Register("Lazy", [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    HWND w = CreateWindowExA(0, "Lazy", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                             host::Instance(), nullptr);
    ASSERT_EQ(w, nullptr) << "WM_NCCREATE answered 0 ends the creation";
    Register("Lazy2", [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        return msg == WM_PAINT ? 0 : DefWindowProcA(h, msg, wp, lp);
    });
    w = CreateWindowExA(0, "Lazy2", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                        host::Instance(), nullptr);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_DEATH(DispatchMessageA(&m), "left the window invalid");
}

TEST_F(StandInWindows, SetWindowPosSendsMoveAndSizeOnlyForWhatChanged) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    struct Case {
        const char* name;
        int x, y, cx, cy;
        UINT flags;
        std::vector<UINT> messages;
    };
    const Case cases[] = {
        {"move", 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {WM_MOVE}},
        {"size", 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER, {WM_SIZE}},
        {"both", 1, 2, 3, 4, SWP_NOZORDER, {WM_MOVE, WM_SIZE}},
        {"same again", 1, 2, 3, 4, SWP_NOZORDER, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::ClearJournal();
        EXPECT_TRUE(SetWindowPos(w, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        std::vector<UINT> got;
        for (auto& line : Delivered())
            got.push_back((UINT)std::stoul(line.substr(line.find(", ") + 2, 6), nullptr, 16));
        EXPECT_EQ(got, c.messages);
    }
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 6);
}

TEST_F(StandInWindows, StyleChangeKeepsTheFrameUntilSetWindowPosRecalculatesIt) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 100, 100, 640, 480);
    const DWORD windowed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    SetWindowLongA(w, GWL_STYLE, (LONG)(windowed | WS_VISIBLE));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100) << "a style change does not move the window";
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 640);

    RECT want = {0, 0, 640, 480};
    AdjustWindowRectEx(&want, windowed, FALSE, 0);
    EXPECT_EQ(want.left, -3);
    EXPECT_EQ(want.top, -22);
    EXPECT_EQ(want.right, 643);
    EXPECT_EQ(want.bottom, 483);
    host::ClearJournal();
    SetWindowPos(w, nullptr, 0, 0, want.right - want.left, want.bottom - want.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    POINT p = {0, 0};
    ClientToScreen(w, &p);
    EXPECT_EQ(p.x, 103);
    EXPECT_EQ(p.y, 122);
    EXPECT_NE(host::JournalFind(Msg(w, WM_MOVE, "0x0", Hex(0x007A0067))), -1);
}

TEST(StandInMetrics, AdjustWindowRectExAddsTheModelledFrame) {
    struct Case {
        DWORD style;
        BOOL menu;
        RECT expected;
    };
    const Case cases[] = {
        {WS_POPUP, FALSE, {0, 0, 100, 100}},
        {WS_POPUP | WS_BORDER, FALSE, {-1, -1, 101, 101}},
        {WS_POPUP | WS_DLGFRAME, FALSE, {-3, -3, 103, 103}},
        {WS_OVERLAPPEDWINDOW, FALSE, {-4, -23, 104, 104}},
        {WS_OVERLAPPEDWINDOW, TRUE, {-4, -42, 104, 104}},
        {WS_CHILD | WS_CAPTION, FALSE, {-3, -22, 103, 103}},
    };
    for (const Case& c : cases) {
        RECT r = {0, 0, 100, 100};
        EXPECT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, 0));
        EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style;
        EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style;
        EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style;
        EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style;
    }
}

TEST_F(StandInWindows, UserSwitchesAwayAndBackAndMinimisesAndRestores) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        {"switch away",
         [] { host::SwitchAway(); },
         {Msg(w, WM_NCACTIVATE, "0x0", "0x0"), Msg(w, WM_ACTIVATE, "0x0", "0x0"),
          Msg(w, WM_ACTIVATEAPP, "0x0", "0x0"), Msg(w, WM_KILLFOCUS, "0x0", "0x0")}},
        {"click back",
         [] { host::SwitchBack(true); },
         {Msg(w, WM_ACTIVATEAPP, "0x1", "0x0"), Msg(w, WM_NCACTIVATE, "0x1", "0x0"),
          Msg(w, WM_ACTIVATE, "0x2", "0x0"), Msg(w, WM_SETFOCUS, "0x0", "0x0")}},
        {"minimise",
         [w] { host::Minimize(w); },
         {Msg(w, WM_MOVE, "0x0", Hex(0x83008300)), Msg(w, WM_SIZE, "0x1", "0x0"),
          Msg(w, WM_NCACTIVATE, "0x0", "0x0"), Msg(w, WM_ACTIVATE, "0x10000", "0x0"),
          Msg(w, WM_ACTIVATEAPP, "0x0", "0x0"), Msg(w, WM_KILLFOCUS, "0x0", "0x0")}},
        {"restore",
         [w] { host::Restore(w); },
         {Msg(w, WM_ACTIVATEAPP, "0x1", "0x0"), Msg(w, WM_NCACTIVATE, "0x1", "0x0"),
          Msg(w, WM_ACTIVATE, "0x10001", "0x0"), Msg(w, WM_MOVE, "0x0", Hex(0x000A000A)),
          Msg(w, WM_SIZE, "0x0", Hex(0x00640064))}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        host::ClearJournal();
        s.act();
        EXPECT_EQ(Delivered(), s.expected);
    }
    EXPECT_EQ(GetActiveWindow(), w);
}

TEST_F(StandInWindows, ClassesAreUniqueByNameAndStayWhileWindowsUseThem) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = host::Instance();
    wc.lpszClassName = "TEST"; // names compare without case
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    wc.lpszClassName = "Other";
    wc.cbSize = 48 + 1;
    EXPECT_EQ(RegisterClassExA(&wc), 0) << "cbSize must be the structure's size";

    HWND w = Create(WS_POPUP, 0, 0, 1, 1);
    EXPECT_FALSE(UnregisterClassA("Test", host::Instance()));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("Test", host::Instance()));
    EXPECT_EQ(Create(WS_POPUP, 0, 0, 1, 1), nullptr);
}

TEST_F(StandInWindows, IconsComeFromRegisteredResourcesOrTheSystem) {
    HICON test2 = LoadIconA(host::Instance(), "TEST2");
    EXPECT_NE(test2, nullptr);
    EXPECT_EQ(LoadIconA(host::Instance(), "test2"), test2) << "shared, names without case";
    EXPECT_EQ(LoadIconA(host::Instance(), "TEST3"), nullptr);
    host::AddIconResource("TEST3");
    EXPECT_NE(LoadIconA(host::Instance(), "TEST3"), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "TEST2"), nullptr);
    HICON app = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_NE(app, nullptr);
    EXPECT_NE(app, test2);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(host::LiveObjects(), 0) << "system and shared objects are not the program's";
}

TEST_F(StandInWindows, MessageBoxRunsAModalLoopUntilTheHandlerClosesIt) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    PostMessageA(w, WM_USER, 1, 0);
    host::At(300, [w] { PostMessageA(w, WM_USER, 2, 0); });
    std::vector<int> passes;
    host::SetMessageBoxHandler([&](const host::MessageBoxRecord& box, int pass) {
        EXPECT_EQ(box.text, "text");
        passes.push_back(pass);
        return host::Time() >= 300;
    });
    host::ClearJournal();
    EXPECT_EQ(MessageBoxA(w, "text", "caption", MB_OK), IDOK);
    EXPECT_EQ(passes, (std::vector<int>{0, 1}));
    ASSERT_EQ(host::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::MessageBoxes()[0].owner, w);
    EXPECT_EQ(host::MessageBoxes()[0].caption, "caption");
    // Both posted messages and the pending paint were dispatched inside the box.
    EXPECT_NE(host::JournalFind(Msg(w, WM_USER, "0x1", "0x0")), -1);
    EXPECT_NE(host::JournalFind(Msg(w, WM_USER, "0x2", "0x0")), -1);
    EXPECT_NE(host::JournalFind(Msg(w, WM_PAINT, "0x0", "0x0")), -1);
}

TEST_F(StandInWindows, AMessageBoxTakesActivationFromItsOwnerAndGivesItBack) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    UpdateWindow(w);                             // painted: no WM_PAINT inside the box
    HWND other = Create(WS_POPUP, 0, 0, 10, 10); // not active: its box changes nothing
    struct Row {
        host::Platform platform;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        // The box takes the focus too, and the owner takes it back as it is activated.
        {host::Platform::Windows,
         {Msg(w, WM_NCACTIVATE, "0x0", "0x0"), Msg(w, WM_ACTIVATE, "0x0", "0x0"),
          Msg(w, WM_KILLFOCUS, "0x0", "0x0"), Msg(w, WM_NCACTIVATE, "0x1", "0x0"),
          Msg(w, WM_ACTIVATE, "0x1", "0x0"), Msg(w, WM_SETFOCUS, "0x0", "0x0")}},
        // Wine asks the window to realise its palette as it is activated, at any depth.
        {host::Platform::Wine,
         {Msg(w, WM_NCACTIVATE, "0x0", "0x0"), Msg(w, WM_ACTIVATE, "0x0", "0x0"),
          Msg(w, WM_KILLFOCUS, "0x0", "0x0"), Msg(w, WM_QUERYNEWPALETTE, "0x0", "0x0"),
          Msg(w, WM_NCACTIVATE, "0x1", "0x0"), Msg(w, WM_ACTIVATE, "0x1", "0x0"),
          Msg(w, WM_SETFOCUS, "0x0", "0x0")}},
    };
    for (const Row& row : rows) {
        host::SetPlatform(row.platform);
        host::ClearJournal();
        EXPECT_EQ(MessageBoxA(w, "t", "c", MB_OK), IDOK);
        EXPECT_EQ(host::JournalWith("WndProc("), row.expected); // no WM_ACTIVATEAPP: still active
        EXPECT_EQ(GetActiveWindow(), w);
        host::ClearJournal();
        EXPECT_EQ(MessageBoxA(other, "t", "c", MB_OK), IDOK);
        EXPECT_EQ(host::JournalWith("WndProc("), std::vector<std::string>{});
    }
}

TEST_F(StandInWindows, QuitInsideAMessageBoxEndsItAndIsPostedAgain) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    PostQuitMessage(5);
    PostMessageA(w, WM_USER, 0, 0);
    int asked = 0;
    host::SetMessageBoxHandler([&](const host::MessageBoxRecord&, int) { return ++asked > 0; });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK), IDOK);
    EXPECT_EQ(asked, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, (WPARAM)5);
    // A box for a window that is gone is not shown.
    DestroyWindow(w);
    EXPECT_EQ(MessageBoxA(w, "t", "c", MB_OK), 0);
    EXPECT_EQ(host::MessageBoxes().size(), 1u);
}

// Another process's window: found among ours, never sent our messages, and brought to the
// front by this process only while the foreground is not locked for it.
TEST_F(StandInWindows, AWindowOfAnotherProcessIsFoundAndBroughtToTheFrontByTheRules) {
    HWND ours = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    int before = host::LiveObjects();
    host::OtherWindow spec;
    spec.className = "Other";
    spec.rect = RECT{0, 0, 640, 480};
    spec.minimized = true;
    HWND other = host::AddOtherProcessWindow(spec);
    EXPECT_EQ(host::LiveObjects(), before) << "not one of the program's objects";
    EXPECT_EQ(FindWindowA("other", nullptr), other);
    EXPECT_TRUE(IsIconic(other));
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(other, &process), 0x2004u);
    EXPECT_EQ(process, 0x2000u);
    EXPECT_FALSE(DestroyWindow(other));
    EXPECT_EQ(AllowSetForegroundWindow(0x4444), FALSE) << "no such process";

    // Locked: nothing moves.
    host::SetForegroundLocked(true);
    host::ClearJournal();
    EXPECT_EQ(AllowSetForegroundWindow(0x2000), FALSE);
    EXPECT_EQ(SetForegroundWindow(other), FALSE);
    EXPECT_EQ(host::ForegroundWindow(), ours);
    EXPECT_EQ(Delivered(), std::vector<std::string>{});
    // The restore is that process's own; unnamed by a grant, it cannot take the front.
    EXPECT_EQ(ShowWindowAsync(other, SW_RESTORE), TRUE);
    EXPECT_FALSE(IsIconic(other));
    host::WindowInfo info;
    ASSERT_TRUE(host::GetWindowInfo(other, &info));
    EXPECT_EQ(info.rect.right, 640);
    EXPECT_EQ(host::ForegroundWindow(), ours);

    // Free to: ours loses the activation to it.
    host::SetForegroundLocked(false);
    host::ClearJournal();
    EXPECT_EQ(SetForegroundWindow(other), TRUE);
    EXPECT_EQ(host::ForegroundWindow(), other);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{
                               Msg(ours, WM_NCACTIVATE, "0x0", "0x0"),
                               Msg(ours, WM_ACTIVATE, "0x0", "0x0"),
                               Msg(ours, WM_ACTIVATEAPP, "0x0", "0x0"),
                               Msg(ours, WM_KILLFOCUS, "0x0", "0x0"),
                           }));
    // Ours again, and then a restore of the other that a grant allows takes the front back.
    EXPECT_EQ(SetForegroundWindow(ours), TRUE);
    EXPECT_EQ(host::ForegroundWindow(), ours);
    EXPECT_EQ(AllowSetForegroundWindow(0x2000), TRUE);
    EXPECT_EQ(ShowWindowAsync(other, SW_RESTORE), TRUE);
    EXPECT_EQ(host::ForegroundWindow(), other);
}

} // namespace
