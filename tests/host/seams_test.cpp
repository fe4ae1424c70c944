// The stand-in's seams: a clock of the machine's, a live source of input, a presenter of the
// screen, and the debugger's lines handed on; the model answers through them unchanged.
#include "app/shell.h"
#include "platform/host/clock.h"
#include "platform/host/events.h"
#include "platform/host/presenter.h"
#include "tests/support/fixture.h"

#include <functional>
#include <vector>

namespace {

// A clock the test moves: Sleep is recorded and moves it, nothing else does.
struct FakeClock : host::Clock {
    DWORD ms = 5000;
    std::vector<DWORD> sleeps;
    DWORD Milliseconds() override { return ms; }
    LONGLONG Microseconds() override { return (LONGLONG)ms * 1000 + 7; }
    void Sleep(DWORD n) override {
        sleeps.push_back(n);
        ms += n;
    }
};

// A source that hands over what the test queued, one batch a call.
struct FakeSource : host::EventSource {
    std::vector<std::function<void()>> arrivals; // one batch a Poll or Wait
    int polls = 0;
    int waits = 0;
    void Poll() override { ++polls; }
    bool Wait() override {
        ++waits;
        if (arrivals.empty()) return false;
        auto next = arrivals.front();
        arrivals.erase(arrivals.begin());
        next();
        return true;
    }
};

struct Presented {
    host::ScreenFrame frame;
    std::vector<uint8_t> rows; // the area's pixels, row after row
    std::vector<PALETTEENTRY> palette;
};

struct RecordingPresenter : host::Presenter {
    std::vector<Presented> seen;
    void Present(const host::ScreenFrame& f) override {
        Presented p{f, {}, {}};
        for (int y = 0; y < f.height; ++y)
            p.rows.insert(p.rows.end(), f.bits + (size_t)y * f.pitch,
                          f.bits + (size_t)y * f.pitch + (size_t)f.width * (f.bpp / 8));
        if (f.palette) p.palette.assign(f.palette, f.palette + 256);
        seen.push_back(std::move(p));
    }
};

LRESULT CALLBACK Quiet(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeWindow() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "Seams";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "Seams", "t", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr,
                           host::Instance(), nullptr);
}

class Seams : public HostTest {};

TEST_F(Seams, TheMachineClockAnswersEveryTimeCallAndSleepWaitsOnIt) {
    FakeClock clock;
    host::SetTime(100);
    const DWORD virtualReading = timeGetTime(); // on Windows' timer ticks: 93
    host::SetClock(&clock);
    EXPECT_EQ(timeGetTime(), 5000u);
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(count.QuadPart, 5000007);
    EXPECT_EQ(frequency.QuadPart, 1000000);
    Sleep(30);
    EXPECT_EQ(clock.sleeps, (std::vector<DWORD>{30}));
    EXPECT_EQ(timeGetTime(), 5030u);
    EXPECT_EQ(host::DeviceTime(), 5030u) << "the sound device plays on the same clock";
    host::SetClock(nullptr);
    EXPECT_EQ(timeGetTime(), virtualReading) << "the virtual clock did not move meanwhile";
    EXPECT_EQ(host::Time(), 100u);
}

// A stand-in thread's Sleep used to run on the device clock alone; live it really sleeps.
DWORD WINAPI SleepsOnce(LPVOID) {
    Sleep(12);
    return 0;
}

TEST_F(Seams, AThreadSleepsOnTheMachineClockToo) {
    FakeClock clock;
    host::SetClock(&clock);
    HANDLE t = CreateThread(nullptr, 0, SleepsOnce, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(clock.sleeps, (std::vector<DWORD>{12}));
    EXPECT_EQ(host::DeviceTime(), 5012u);
}

TEST_F(Seams, ResetGoesBackToTheDeterministicPlatform) {
    FakeClock clock;
    FakeSource source;
    RecordingPresenter presenter;
    host::SetClock(&clock);
    host::SetEventSource(&source);
    host::SetPresenter(&presenter);
    host::Reset();
    EXPECT_EQ(host::MachineClock(), nullptr);
    EXPECT_EQ(host::InstalledPresenter(), nullptr);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(source.polls, 0);
}

TEST_F(Seams, PeekPollsTheSourceAndWaitBlocksOnItUntilAMessageArrives) {
    FakeSource source;
    host::SetEventSource(&source);
    HWND w = MakeWindow();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg); // its paint
    EXPECT_GE(source.polls, 1);
    // Nothing the first time the source wakes, a key the second: WaitMessage keeps waiting.
    source.arrivals.push_back([] {});
    source.arrivals.push_back([w] { host::PostInput(w, WM_KEYDOWN, VK_SPACE, 0); });
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(source.waits, 2);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);
    // GetMessageA waits the same way; a close from the source ends the window and the loop.
    source.arrivals.push_back([w] { SendMessageA(w, WM_CLOSE, 0, 0); });
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE) << "WM_QUIT after the close";
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Seams, ASourceThatCanNeverDeliverFailsLoudly) {
    FakeSource source;
    host::SetEventSource(&source);
    MSG msg;
    EXPECT_DEATH(GetMessageA(&msg, nullptr, 0, 0), "would wait forever");
}

TEST_F(Seams, TheDebuggerLinesAreHandedOnAsTheyAreMade) {
    std::vector<std::string> lines;
    host::SetDebugOutputHandler([&lines](const std::string& s) { lines.push_back(s); });
    OutputDebugStringA("one\n");
    OutputDebugStringA("\x83\x81\n"); // CP932 bytes as given
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "\x83\x81\n"}));
}

// The saver's own presentation: its start-up and first frames at each depth, on a presenter.
struct Depth {
    int bpp;
};
class SaverPresents : public HostTest, public ::testing::WithParamInterface<Depth> {};

TEST_P(SaverPresents, EveryFlipHandsTheWholeScreenAsTheModelHoldsIt) {
    const int bpp = GetParam().bpp;
    RecordingPresenter presenter;
    host::SetPresenter(&presenter);
    host::SetDesktop(1024, 768, bpp);
    host::SetCommandLine({"/s"});
    std::vector<host::Image> screens;
    size_t presentedAtCapture = 0, flipsAtCapture = 0;
    host::At(125, [&] {
        screens.push_back(host::ScreenImage());
        presentedAtCapture = presenter.seen.size();
        flipsAtCapture = host::JournalWith("IDirectDrawSurface::Flip(").size();
        host::SetKey(VK_SPACE, true);
    });
    host::At(175, [] { host::SetKey(VK_SPACE, false); });
    EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(presentedAtCapture, flipsAtCapture) << "one presentation a flip";
    ASSERT_GE(presentedAtCapture, 2u);
    const Presented& last = presenter.seen[presentedAtCapture - 1];
    EXPECT_EQ(last.frame.left, 0);
    EXPECT_EQ(last.frame.top, 0);
    EXPECT_EQ(last.frame.width, 640);
    EXPECT_EQ(last.frame.height, 480);
    EXPECT_EQ(last.frame.bpp, bpp);
    const host::Image& screen = screens[0];
    int bytes = bpp / 8, differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= (uint32_t)last.rows[((size_t)y * 640 + (size_t)x) * (size_t)bytes + (size_t)i]
                     << (8 * i);
            differing += v != screen.Pixel(x, y);
        }
    EXPECT_EQ(differing, 0);
    if (bpp == 8) {
        ASSERT_EQ(last.palette.size(), 256u);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(
                memcmp(&last.palette[(size_t)i], &screen.palette[(size_t)i], sizeof(PALETTEENTRY)),
                0)
                << "entry " << i;
    } else {
        EXPECT_TRUE(last.palette.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AtEachDepth, SaverPresents,
                         ::testing::Values(Depth{8}, Depth{16}, Depth{32}),
                         [](const auto& info) { return std::to_string(info.param.bpp) + "bits"; });

TEST_F(Seams, ABlitOntoAWindowedPrimaryPresentsItsDestination) {
    RecordingPresenter presenter;
    host::SetPresenter(&presenter);
    host::SetDesktop(800, 600, 32);
    HWND w = MakeWindow();
    LPDIRECTDRAW dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE primary = nullptr, back = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = 4;
    desc.dwHeight = 2;
    ASSERT_EQ(dd->CreateSurface(&desc, &back, nullptr), DD_OK);
    host::WriteSurfacePixel(back, 3, 1, 0x123456);
    RECT to = {10, 20, 18, 24}; // stretched twice over
    EXPECT_TRUE(presenter.seen.empty());
    ASSERT_EQ(primary->Blt(&to, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(presenter.seen.size(), 1u);
    const Presented& p = presenter.seen[0];
    EXPECT_EQ(p.frame.left, 10);
    EXPECT_EQ(p.frame.top, 20);
    EXPECT_EQ(p.frame.width, 8);
    EXPECT_EQ(p.frame.height, 4);
    uint32_t bottomRight;
    memcpy(&bottomRight, &p.rows[((size_t)3 * 8 + 7) * 4], 4);
    EXPECT_EQ(bottomRight, 0x123456u);
    back->Release();
    primary->Release();
    dd->Release();
    DestroyWindow(w);
}

} // namespace
