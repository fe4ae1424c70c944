// The stand-in's seams: a clock of the machine's, a live source of input, a presenter of the
// screen, and the debugger's lines handed on; the model answers through them unchanged.
#include "app/shell.h"
#include "platform/host/clock.h"
#include "platform/host/events.h"
#include "platform/host/presenter.h"
#include "scene/scene.h"
#include "tests/support/fixture.h"

#include <functional>
#include <vector>

namespace {

// A clock the test moves: Sleep is recorded and moves it, nothing else does.
struct FakeClock : host::Clock {
    DWORD ms = 5000;
    std::vector<DWORD> sleeps;
    DWORD Milliseconds() override { return ms; }
    // The cast comes before the multiplication, which as a DWORD would wrap past 4294967 ms. The
    // odd 7 tells this reading from a scaled millisecond one: at 5000 ms it is 5000007, the exact
    // value the counter check expects.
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
    // Returning true means that a batch ran, not that a message arrived. False means that nothing
    // is queued, and then the platform has to give up instead of waiting on.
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
    std::vector<RECT> drawn; // frame.drawn, kept

    // Puts the pixel together from the lowest byte up, so bytes 0x34 0x12 at 16 bits read 0x1234.
    // The rows are packed, hence width and not pitch in the index; x and y are not checked and
    // must lie within the area.
    uint32_t Pixel(int x, int y) const { // in the area
        const int bytes = frame.bpp / 8;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= (uint32_t)rows[((size_t)y * frame.width + (size_t)x) * (size_t)bytes + (size_t)i]
                 << (8 * i);
        return v;
    }
    // With what was drawn known: the pixels outside it that do not hold the background.
    int NotBackgroundOutsideDrawn() const {
        // Pixels inside a rectangle are skipped unseen, so a rectangle that is too large passes
        // here; EachFlipSaysWhatWasDrawnSinceTheLastWholeFill compares the rectangles themselves.
        int wrong = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                // The rectangles are in screen coordinates while x and y count from the area's
                // corner, so the corner is added before comparing. Right and bottom are exclusive:
                // {300, 200, 308, 208} holds x 300 to 307.
                const int sx = frame.left + x, sy = frame.top + y;
                bool inside = false;
                for (const RECT& r : drawn)
                    inside = inside || (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom);
                wrong += !inside && Pixel(x, y) != frame.background;
            }
        return wrong;
    }
};

struct RecordingPresenter : host::Presenter {
    std::vector<Presented> seen;
    void Present(const host::ScreenFrame& f) override {
        Presented p{f, {}, {}, {}};
        // Row by row, because pitch may be wider than the pixels of a row; width * (bpp / 8) bytes
        // are kept from each. f.bits is taken as the area's own first pixel, so left and top play
        // no part in the offset.
        for (int y = 0; y < f.height; ++y)
            p.rows.insert(p.rows.end(), f.bits + (size_t)y * f.pitch,
                          f.bits + (size_t)y * f.pitch + (size_t)f.width * (f.bpp / 8));
        if (f.palette) p.palette.assign(f.palette, f.palette + 256);
        if (f.drawnKnown) p.drawn.assign(f.drawn, f.drawn + f.drawnCount);
        p.frame.drawn = nullptr;
        seen.push_back(std::move(p));
    }
};

LRESULT CALLBACK Quiet(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This ends the message loop. DefWindowProcA answers WM_CLOSE by destroying the window,
    // WM_DESTROY then arrives here, and the quit posted makes GetMessageA return FALSE.
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeWindow() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "Seams";
    RegisterClassExA(&wc);
    // Visible from the start, so a paint is due at once; a test that wants an empty queue has to
    // take that message out first.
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
    // Null puts the virtual clock back. It must still stand at 100: the Sleep(30) above was the
    // fake clock's and must not count on both.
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
    // The thread writes to clock.sleeps with no lock, and clock is a local here, so the wait must
    // end before the vector is read or goes away.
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
    // The event source's removal is checked by behaviour: a peek that would have polled it leaves
    // the count at 0.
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
    // The empty batch makes Wait return true with no message queued, so WaitMessage has to ask
    // again; the second batch posts the key. A count of 1 would mean that it returned too early.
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
    // With no batch queued Wait returns false and no message can come, so the process must stop
    // with that text. EXPECT_DEATH runs the call in a child process, and the other tests go on.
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
    // All three are taken at one moment, because WinMain goes on after it and a comparison at its
    // end could set the wrong frame against the screen. The key pressed here and let go at 175 is
    // the sole input the test gives the run.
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
    // The latest frame handed over before the capture; the ASSERT_GE above keeps the index in
    // range. WinMain has returned, so no new frame moves the vector under this reference.
    const Presented& last = presenter.seen[presentedAtCapture - 1];
    EXPECT_EQ(last.frame.left, 0);
    EXPECT_EQ(last.frame.top, 0);
    EXPECT_EQ(last.frame.width, 640);
    EXPECT_EQ(last.frame.height, 480);
    EXPECT_EQ(last.frame.bpp, bpp);
    const host::Image& screen = screens[0];
    // Counted and checked once: an EXPECT for each of the 307200 pixels would flood the report
    // when the whole picture is off.
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differing += last.Pixel(x, y) != screen.Pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Each frame is the black fill and the faces: what was drawn is known, and true.
    for (size_t i = 0; i < presentedAtCapture; ++i) {
        const Presented& p = presenter.seen[i];
        ASSERT_TRUE(p.frame.drawnKnown) << "frame " << i;
        EXPECT_EQ(p.frame.background, 0u) << "frame " << i;
        // One rectangle a sprite: the black fill starts the list again, so none is left from the
        // frame before.
        EXPECT_EQ(p.drawn.size(), (size_t)SpriteCount) << "frame " << i;
        EXPECT_EQ(p.NotBackgroundOutsideDrawn(), 0) << "frame " << i;
    }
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

// A presenter installed, a window on a 32-bit desktop, and a DirectDraw object at `level` for it.
LPDIRECTDRAW PresentingDirectDraw(RecordingPresenter* presenter, DWORD level, HWND* w) {
    host::SetPresenter(presenter);
    host::SetDesktop(1024, 768, 32);
    *w = MakeWindow();
    // gtest's ASSERT macros need a void function, so a failure returns null here and the caller
    // asserts on it. The caller also has to release the object and destroy the window in *w.
    LPDIRECTDRAW dd = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    if (dd) EXPECT_EQ(dd->SetCooperativeLevel(*w, level), DD_OK);
    return dd;
}

// An offscreen surface of that size, its pixel (x, y) set to `value`.
LPDIRECTDRAWSURFACE OffscreenWithPixel(LPDIRECTDRAW dd, DWORD width, DWORD height, int x, int y,
                                       uint32_t value) {
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = width;
    desc.dwHeight = height;
    LPDIRECTDRAWSURFACE surface = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
    if (surface) host::WriteSurfacePixel(surface, x, y, value);
    return surface;
}

TEST_F(Seams, ABlitOntoAWindowedPrimaryPresentsItsDestination) {
    RecordingPresenter presenter;
    HWND w = nullptr;
    LPDIRECTDRAW dd = PresentingDirectDraw(&presenter, DDSCL_NORMAL, &w);
    ASSERT_NE(dd, nullptr);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    LPDIRECTDRAWSURFACE back = OffscreenWithPixel(dd, 4, 2, 3, 1, 0x123456);
    ASSERT_NE(back, nullptr);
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
    // Source pixel (3, 1) doubled covers (6, 2) to (7, 3) of the 8x4 area, so the last pixel must
    // hold it: byte (3 * 8 + 7) * 4 = 124 of 128.
    memcpy(&bottomRight, &p.rows[((size_t)3 * 8 + 7) * 4], 4);
    EXPECT_EQ(bottomRight, 0x123456u);
    back->Release();
    primary->Release();
    dd->Release();
    DestroyWindow(w);
}

// What the model knows was drawn on a flip chain's buffers, as each flip hands it on: a fill
// of the whole buffer starts it, fills and copies add their rectangles, a fill with the
// background adds nothing, and a pixel written alone, a Lock or too many rectangles make it
// unknown until the next whole fill.
TEST_F(Seams, EachFlipSaysWhatWasDrawnSinceTheLastWholeFill) {
    RecordingPresenter presenter;
    HWND w = nullptr;
    LPDIRECTDRAW dd = PresentingDirectDraw(&presenter, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, &w);
    ASSERT_NE(dd, nullptr);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 32), DD_OK);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    LPDIRECTDRAWSURFACE primary = nullptr, back = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSCAPS backCaps = {DDSCAPS_BACKBUFFER};
    // A flip exchanges the memory behind the two surfaces and not the pointers, so `back` names
    // the buffer to draw on in all the steps.
    ASSERT_EQ(primary->GetAttachedSurface(&backCaps, &back), DD_OK);
    LPDIRECTDRAWSURFACE face = OffscreenWithPixel(dd, 8, 8, 2, 2, 0xFFFF00);
    ASSERT_NE(face, nullptr);

    auto fill = [&](RECT* r, DWORD colour) {
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = colour;
        return back->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    };
    RECT part = {100, 50, 120, 60};
    // draw works on the back buffer, and the flip after it hands over what it did. The rectangles
    // are expected in drawing order; background and drawn are not compared where known is false.
    struct Step {
        const char* what;
        std::function<void()> draw;
        bool known;
        uint32_t background;
        std::vector<RECT> drawn;
    };
    // The steps share one pair of buffers, so what a step leaves behind can reach a later one.
    // Most therefore begin with a whole fill, which also shows that the call after it is what
    // makes the frame unknown.
    const std::vector<Step> steps = {
        {"a fresh buffer", [] {}, true, 0, {}},
        {"a whole fill", [&] { ASSERT_EQ(fill(nullptr, 0x203040), DD_OK); }, true, 0x203040, {}},
        {"a whole fill, a part filled and a face copied",
         [&] {
             ASSERT_EQ(fill(nullptr, 0), DD_OK);
             ASSERT_EQ(fill(&part, 0x00FF00), DD_OK);
             ASSERT_EQ(back->BltFast(300, 200, face, nullptr, DDBLTFAST_WAIT), DD_OK);
         },
         true,
         0,
         {part, RECT{300, 200, 308, 208}}},
        {"a part filled with the background",
         [&] {
             ASSERT_EQ(fill(nullptr, 0), DD_OK);
             ASSERT_EQ(fill(&part, 0), DD_OK);
         },
         true,
         0,
         {}},
        {"a pixel set through GDI",
         [&] {
             ASSERT_EQ(fill(nullptr, 0), DD_OK);
             HDC dc = nullptr;
             ASSERT_EQ(back->GetDC(&dc), DD_OK);
             SetPixel(dc, 5, 5, RGB(255, 0, 0));
             back->ReleaseDC(dc);
         },
         false,
         0,
         {}},
        {"a lock",
         [&] {
             ASSERT_EQ(fill(nullptr, 0), DD_OK);
             DDSURFACEDESC locked = {};
             locked.dwSize = sizeof locked;
             ASSERT_EQ(back->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
             // Written through the raw pointer, where no call tells the model the place, so the
             // Lock itself has to make the frame unknown.
             static_cast<uint32_t*>(locked.lpSurface)[7] = 0x777777;
             back->Unlock(locked.lpSurface);
         },
         false,
         0,
         {}},
        {"a lock, then a whole fill",
         [&] {
             DDSURFACEDESC locked = {};
             locked.dwSize = sizeof locked;
             ASSERT_EQ(back->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
             back->Unlock(locked.lpSurface);
             ASSERT_EQ(fill(nullptr, 0), DD_OK);
         },
         true,
         0,
         {}},
        {"more copies than are kept",
         [&] {
             ASSERT_EQ(fill(nullptr, 0), DD_OK);
             // i stays under 300, so both remainders are i itself: 300 different squares down a
             // diagonal, the last ending at 307 and well inside 640x480. As no two are equal,
             // dropping repeats could not shorten the list.
             for (int i = 0; i < 300; ++i)
                 ASSERT_EQ(back->BltFast((DWORD)(i % 600), (DWORD)(i % 400), face, nullptr,
                                         DDBLTFAST_WAIT),
                           DD_OK);
         },
         false,
         0,
         {}},
    };
    for (const Step& step : steps) {
        // An ASSERT that fails in draw leaves that lambda alone; the loop still goes on to the
        // flip.
        step.draw();
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK) << step.what;
        const Presented& p = presenter.seen.back();
        EXPECT_EQ(p.frame.drawnKnown, step.known) << step.what;
        if (!p.frame.drawnKnown) continue;
        EXPECT_EQ(p.frame.background, step.background) << step.what;
        // Fatal, as the loop below indexes both lists by the same i.
        ASSERT_EQ(p.drawn.size(), step.drawn.size()) << step.what;
        for (size_t i = 0; i < p.drawn.size(); ++i)
            EXPECT_TRUE(p.drawn[i].left == step.drawn[i].left && p.drawn[i].top == step.drawn[i].top &&
                        p.drawn[i].right == step.drawn[i].right &&
                        p.drawn[i].bottom == step.drawn[i].bottom)
                << step.what << ", rectangle " << i;
        EXPECT_EQ(p.NotBackgroundOutsideDrawn(), 0) << step.what;
    }
    face->Release();
    back->Release();
    primary->Release();
    dd->Release();
    DestroyWindow(w);
}

} // namespace
