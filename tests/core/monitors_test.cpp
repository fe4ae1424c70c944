// The stand-in's monitors: the layout and its metrics, where the others go as the primary's
// mode changes, WM_DISPLAYCHANGE, the two calls that list them and the cursor on them.
#include "tests/support/fixture.h"
#include "tests/support/windows.h"

#include <string>
#include <vector>

namespace {

// Gives the edges left, top, right, bottom, not a width and height, in a form that EXPECT_EQ can
// compare and print.
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Keeps the order, so comparing two lists also checks which monitor comes first.
std::vector<std::string> Texts(const std::vector<RECT>& rects) {
    std::vector<std::string> out;
    for (const RECT& r : rects)
        out.push_back(Text(r));
    return out;
}

// What one listing gathers: handles[i] and rects[i] belong to the same monitor. Its address
// travels through the LPARAM, so it must outlive the EnumDisplayMonitors call.
struct Listed {
    std::vector<HMONITOR> handles;
    std::vector<std::string> rects;
    int stopAfter = 0; // 0: on to the end
};

BOOL CALLBACK Collect(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data) {
    Listed* l = reinterpret_cast<Listed*>(data);
    EXPECT_EQ(dc, nullptr);
    l->handles.push_back(monitor);
    l->rects.push_back(Text(*rect));
    // The monitor is recorded before the limit is checked: with stopAfter 1 the first call leaves
    // one handle, 1 < 1 is false, and the FALSE ends the listing after one monitor.
    return l->stopAfter == 0 || (int)l->handles.size() < l->stopAfter;
}

// Puts the monitor count, the virtual screen's origin and size and the primary's size into one
// string, so a single comparison covers all seven metrics.
std::string Metrics() {
    return std::to_string(GetSystemMetrics(SM_CMONITORS)) + " monitors, " +
           std::to_string(GetSystemMetrics(SM_XVIRTUALSCREEN)) + "," +
           std::to_string(GetSystemMetrics(SM_YVIRTUALSCREEN)) + " " +
           std::to_string(GetSystemMetrics(SM_CXVIRTUALSCREEN)) + "x" +
           std::to_string(GetSystemMetrics(SM_CYVIRTUALSCREEN)) + ", primary " +
           std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
           std::to_string(GetSystemMetrics(SM_CYSCREEN));
}

// A program with the display exclusively, to change the primary's mode.
IDirectDraw* TakeExclusive(HWND hwnd) {
    // The caller owns the object returned and releases it. The checks are EXPECT because gtest's
    // ASSERT macros need a function that returns void.
    IDirectDraw* dd = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    EXPECT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    return dd;
}

class StandInMonitors : public HostTest {};

TEST_F(StandInMonitors, OneMonitorByDefaultTheDesktop) {
    host::SetDesktop(800, 600, 16);
    EXPECT_EQ(Metrics(), "1 monitors, 0,0 800x600, primary 800x600");
    Listed l;
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, Collect, (LPARAM)&l));
    EXPECT_EQ(l.rects, std::vector<std::string>{"0,0,800,600"});
    MONITORINFO info = {};
    // GetMonitorInfoA needs the size filled in before the call; it is the 40 in the journal line
    // below: 4 + 16 + 16 + 4 bytes.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(l.handles[0], &info));
    EXPECT_EQ(Text(info.rcMonitor), "0,0,800,600");
    EXPECT_EQ(Text(info.rcWork), "0,0,800,600");
    EXPECT_EQ(info.dwFlags, (DWORD)MONITORINFOF_PRIMARY);
    EXPECT_EQ(host::JournalWith("EnumDisplayMonitors"),
              std::vector<std::string>{"EnumDisplayMonitors(0, 0)"});
    EXPECT_EQ(host::JournalWith("GetMonitorInfoA"),
              std::vector<std::string>{"GetMonitorInfoA(hmonitor#1, 40)"});
}

// Each layout at the desktop's 1024x768, then with the primary at 640x480 and at 1280x1024,
// then back.
TEST_F(StandInMonitors, TheOthersStayAdjacentAsThePrimarysModeChanges) {
    // Expected positions follow from how far the primary's edge moves. From 1024 to 640 wide it
    // moves 384 left, so a right neighbour goes from 1024..2048 to 640..1664; at 1280 it moves 256
    // right, to 1280..2304. The one below goes up by 768 - 480 = 288. Monitors to the left and
    // above touch the fixed origin and stay.
    struct Row {
        const char* name;
        std::vector<RECT> others;
        std::vector<std::string> at640;
        std::vector<std::string> at1280;
        // The size is that of the box around all monitors: "above and below" gives a height of 600
        // + 1248 = 1848 and the widest monitor's width, 1024.
        std::string metrics640;
    };
    const Row rows[] = {
        {"right",
         {{1024, 0, 2048, 768}},
         {"640,0,1664,768"},
         {"1280,0,2304,768"},
         "2 monitors, 0,0 1664x768, primary 640x480"},
        {"left",
         {{-1024, 0, 0, 768}},
         {"-1024,0,0,768"},
         {"-1024,0,0,768"},
         "2 monitors, -1024,0 1664x768, primary 640x480"},
        {"above and below",
         {{0, -600, 800, 0}, {0, 768, 1024, 1536}},
         {"0,-600,800,0", "0,480,1024,1248"},
         {"0,-600,800,0", "0,1024,1024,1792"},
         "3 monitors, 0,-600 1024x1848, primary 640x480"},
        {"two in a row",
         {{1024, 0, 2048, 768}, {2048, 0, 3072, 768}},
         {"640,0,1664,768", "1664,0,2688,768"},
         {"1280,0,2304,768", "2304,0,3328,768"},
         "3 monitors, 0,0 2688x768, primary 640x480"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::Reset();
        host::SetDesktop(1024, 768, 16);
        host::SetOtherMonitors(row.others);
        std::vector<std::string> desktop = {"0,0,1024,768"};
        for (const RECT& r : row.others)
            desktop.push_back(Text(r));
        EXPECT_EQ(Texts(host::MonitorRects()), desktop);

        HWND w = testing_support::MakeWindow("Plain", testing_support::PlainProc, "",
                                             WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        IDirectDraw* dd = TakeExclusive(w);
        ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
        std::vector<std::string> at640 = {"0,0,640,480"};
        at640.insert(at640.end(), row.at640.begin(), row.at640.end());
        EXPECT_EQ(Texts(host::MonitorRects()), at640);
        EXPECT_EQ(Metrics(), row.metrics640);
        Listed l;
        EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, Collect, (LPARAM)&l));
        EXPECT_EQ(l.rects, at640);

        // The mode goes straight from 640x480 to 1280x1024, without a restore, so the right
        // neighbour has to move from 640 to 1280 in one step.
        ASSERT_EQ(dd->SetDisplayMode(1280, 1024, 16), DD_OK);
        std::vector<std::string> at1280 = {"0,0,1280,1024"};
        at1280.insert(at1280.end(), row.at1280.begin(), row.at1280.end());
        EXPECT_EQ(Texts(host::MonitorRects()), at1280);

        ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
        EXPECT_EQ(Texts(host::MonitorRects()), desktop);
        dd->Release();
    }
}

LRESULT CALLBACK Quiet(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(StandInMonitors, EveryTopLevelWindowHearsOfEachChange) {
    host::SetDesktop(1024, 768, 32);
    HWND a = testing_support::MakeWindow("Quiet", Quiet, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND b = testing_support::MakeWindow("Quiet", Quiet, "", WS_POPUP, 0, 0, 10, 10); // hidden too
    HWND child = CreateWindowExA(0, "Quiet", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, a, nullptr,
                                 host::Instance(), nullptr);
    host::OtherWindow otherSpec;
    otherSpec.className = "Other";
    host::AddOtherProcessWindow(otherSpec); // its process hears of it; not modelled
    // Picks the window's WM_DISPLAYCHANGE (0x007e) lines and cuts off its name, so that one
    // expected list serves both windows.
    auto heard = [&](HWND w) {
        std::vector<std::string> out;
        for (const std::string& line : host::JournalWith("WndProc(" + host::Name(w) + ", 0x007e"))
            out.push_back(line.substr(line.find("0x007e")));
        return out;
    };
    IDirectDraw* dd = TakeExclusive(a);
    host::ClearJournal();
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK); // no change: no message
    ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
    host::SetOtherMonitors({{1024, 0, 2048, 768}}); // a monitor plugged in
    // wParam is the colour depth and lParam the primary's size, height in the high word: 0x10 is
    // 16 bits, 0x1e0 and 0x280 are 480 and 640; 0x20 is 32, 0x300 and 0x400 are 768 and 1024. The
    // added monitor repeats the last pair because the primary is unchanged.
    const std::vector<std::string> expected = {
        "0x007e, 0x10, 0x1e00280)", "0x007e, 0x20, 0x3000400)", "0x007e, 0x20, 0x3000400)"};
    EXPECT_EQ(heard(a), expected);
    EXPECT_EQ(heard(b), expected);
    EXPECT_EQ(heard(child), std::vector<std::string>{});
    dd->Release();
}

TEST_F(StandInMonitors, MonitorInfoNeedsItsSizeAndALiveHandle) {
    host::SetOtherMonitors({{1024, 0, 2048, 768}});
    Listed l;
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, Collect, (LPARAM)&l));
    ASSERT_EQ(l.handles.size(), 2u);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(l.handles[1], &info));
    EXPECT_EQ(Text(info.rcMonitor), "1024,0,2048,768");
    EXPECT_EQ(info.dwFlags, 0u);

    // Only the size is wrong here; it is put right again so the next two refusals come from the
    // null handle and the null pointer alone.
    info.cbSize = sizeof info - 4;
    EXPECT_FALSE(GetMonitorInfoA(l.handles[1], &info));
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));
    EXPECT_FALSE(GetMonitorInfoA(l.handles[1], nullptr));
    host::SetOtherMonitors({{-1024, 0, 0, 768}}); // another layout: the old handles name nothing
    // Even the primary's handle dies, though its own rectangle did not change.
    EXPECT_FALSE(GetMonitorInfoA(l.handles[0], &info));
    EXPECT_EQ(host::LiveObjects(), 0) << "monitor handles are the system's";

    // A procedure that answers FALSE stops the listing, which then says FALSE.
    Listed first;
    first.stopAfter = 1;
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, Collect, (LPARAM)&first));
    EXPECT_EQ(first.rects, std::vector<std::string>{"0,0,1024,768"});

    // Failures: nothing listed, nothing written.
    host::FailCall("EnumDisplayMonitors", FALSE);
    Listed none;
    EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, Collect, (LPARAM)&none));
    EXPECT_TRUE(none.rects.empty());
    // Fresh handles are needed after the layout change, and this success shows that the failure
    // was requested for one call only.
    Listed now;
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, Collect, (LPARAM)&now));
    host::FailCall("GetMonitorInfoA", FALSE);
    info.rcMonitor = RECT{7, 7, 7, 7};
    EXPECT_FALSE(GetMonitorInfoA(now.handles[0], &info));
    EXPECT_EQ(Text(info.rcMonitor), "7,7,7,7");
}

TEST_F(StandInMonitors, TheCursorStaysOnTheMonitors) {
    // The left monitor starts at y 168, which leaves a gap above it from 0 to 168.
    host::SetOtherMonitors({{-800, 168, 0, 768}, {1024, 0, 2048, 768}});
    struct Row {
        POINT to;
        POINT at;
    };
    // A point off the monitors moves to the nearest one: (-400, 100) is 68 pixels above the left
    // monitor but 400 from the primary, so it goes straight down to y 168. Right and bottom edges
    // are exclusive, hence 2047 and 767.
    const Row rows[] = {
        {{-400, 300}, {-400, 300}}, // on the left monitor
        {{-400, 100}, {-400, 168}}, // above it, where there is no monitor
        {{1500, 700}, {1500, 700}}, // on the right one
        {{3000, 900}, {2047, 767}}, // past it
        {{-900, -50}, {-800, 168}}, // the nearest monitor's nearest corner
        {{500, -300}, {500, 0}},    // above the primary
    };
    for (const Row& row : rows) {
        host::MoveCursor(row.to.x, row.to.y);
        POINT p = host::CursorPosition();
        EXPECT_EQ(Text(RECT{p.x, p.y, 0, 0}), Text(RECT{row.at.x, row.at.y, 0, 0}))
            << "moved to " << row.to.x << "," << row.to.y;
    }
    // ClipCursor is cut to the rectangle around them.
    const RECT clip = {-5000, -5000, 5000, 5000};
    ASSERT_TRUE(ClipCursor(&clip));
    RECT held = {};
    ASSERT_TRUE(host::CursorClip(&held));
    // The surrounding rectangle takes the least left and top and the greatest right and bottom, so
    // it includes the gap above the left monitor.
    EXPECT_EQ(Text(held), "-800,0,2048,768");
}

} // namespace
