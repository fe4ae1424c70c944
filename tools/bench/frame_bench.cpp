// One frame of the saver on the stand-in beside a hand-written loop doing the same pixel work
// on plain buffers: clear 640x480, colour-keyed 32x32 copies clipped to the screen, a flip.
//   BM_SceneFrame/<bpp>          SceneFrame + CDDraw::Present, the product's own frame
//   BM_HandFrame/<bpp>           the hand loop
//   BM_ScaledFrame/<bpp>/<n>     the product's calls with n blits a frame (this harness's own
//                                sprite table: 64 is what the saver draws)
//   BM_HandScaled/<bpp>/<n>      the hand loop with n blits
// The journal is off: it is test machinery, not work the frame does.
// `saver_frame_bench --frames N BPP` runs N product frames, then N hand-loop frames, without
// timing, in the functions ProductFrames and HandFrames: for callgrind's instruction counts.
#include "app/framework.h"
#include "app/shell.h"
#include "display/cddraw.h"
#include "images/images.h"
#include "input/input.h"
#include "platform/host/hostctl.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFace = 32;

// The real start-up on a fresh stand-in: /s on a 1024x768 desktop of that depth, up to the
// first frame. Whatever an earlier benchmark left is torn down as static termination would.
void StartSaver(int bpp) {
    ReleaseAllSlots();
    g_DDraw.~CDDraw();
    new (&g_DDraw) CDDraw();
    host::Reset();
    for (ImageSlot& slot : ImageSlots)
        slot = ImageSlot{};
    memset(KeyStates, 0, sizeof KeyStates);
    memset(Sprites, 0, sizeof Sprites);
    firstMouseX = firstMouseY = 0;
    host::SetDesktop(1024, 768, bpp);
    host::SetCommandLine({"/s"});
    InitFramework();
    if (!CreateMainWindow(host::Instance()) || !g_DDraw.Init()) abort();
    InitApplication();
    InitScene();
    host::SetJournaling(false);
}

void BM_SceneFrame(benchmark::State& state) {
    StartSaver((int)state.range(0));
    for (auto _ : state) {
        SceneFrame();
        g_DDraw.Present();
    }
    benchmark::DoNotOptimize(g_DDraw.back);
}

// The same calls as SceneFrame, with n sprites of this harness's own.
void BM_ScaledFrame(benchmark::State& state) {
    StartSaver((int)state.range(0));
    std::vector<Sprite> sprites((size_t)state.range(1));
    for (size_t i = 0; i < sprites.size(); ++i)
        sprites[i] = Sprites[i % SpriteCount];
    for (auto _ : state) {
        g_DDraw.ClearBackBuffer(0);
        for (Sprite& s : sprites) {
            MoveSprite(s);
            BlitSlot(s.x, s.y, 0, 0, 0, -1, -1);
        }
        AnyKeyReleased(1);
        g_DDraw.Present();
    }
    state.counters["blits"] = (double)sprites.size();
}

// ---- the hand loop ----

template <class Pixel> struct HandScreen {
    std::vector<Pixel> buffers[2];
    int backIndex = 1;
    std::vector<Pixel> face;
    Pixel key;

    HandScreen() {
        buffers[0].assign((size_t)kWidth * kHeight, 0);
        buffers[1].assign((size_t)kWidth * kHeight, 0);
        // A face on a keyed ground: the ground is the top-left pixel's value.
        face.assign((size_t)kFace * kFace, (Pixel)0x7BEF);
        key = (Pixel)0xFFFF;
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < kFace; ++x) {
                int dx = 2 * x - kFace + 1, dy = 2 * y - kFace + 1;
                if (dx * dx + dy * dy > (kFace - 2) * (kFace - 2))
                    face[(size_t)y * kFace + x] = key;
            }
    }
    Pixel* Back() { return buffers[backIndex].data(); }
    void Clear() { memset(Back(), 0, buffers[backIndex].size() * sizeof(Pixel)); } // black
    // Clipped to the screen, the key left out.
    void Copy(int x, int y) {
        int sl = 0, st = 0, sr = kFace, sb = kFace;
        if (x < 0) sl -= x, x = 0;
        if (y < 0) st -= y, y = 0;
        if (x + (sr - sl) > kWidth) sr = kWidth - x + sl;
        if (y + (sb - st) > kHeight) sb = kHeight - y + st;
        if (sr - sl <= 0 || sb - st <= 0) return;
        Pixel* dst = Back();
        for (int row = st; row < sb; ++row) {
            const Pixel* s = &face[(size_t)row * kFace];
            Pixel* d = &dst[(size_t)(y + row - st) * kWidth + x - sl];
            for (int col = sl; col < sr; ++col)
                if (s[col] != key) d[col] = s[col];
        }
    }
    void Flip() { backIndex ^= 1; }
};

template <class Pixel> void HandLoop(benchmark::State& state, size_t n) {
    HandScreen<Pixel> screen;
    StartSaver(sizeof(Pixel) * 8); // the same sprite start as the saver's
    std::vector<Sprite> sprites(n);
    for (size_t i = 0; i < n; ++i)
        sprites[i] = Sprites[i % SpriteCount];
    for (auto _ : state) {
        screen.Clear();
        for (Sprite& s : sprites) {
            MoveSprite(s);
            screen.Copy(s.x, s.y);
        }
        screen.Flip();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(screen.Back());
    state.counters["blits"] = (double)n;
}

void BM_HandFrame(benchmark::State& state) {
    if (state.range(0) == 16)
        HandLoop<uint16_t>(state, SpriteCount);
    else
        HandLoop<uint32_t>(state, SpriteCount);
}

void BM_HandScaled(benchmark::State& state) {
    if (state.range(0) == 16)
        HandLoop<uint16_t>(state, (size_t)state.range(1));
    else
        HandLoop<uint32_t>(state, (size_t)state.range(1));
}

void Scales(benchmark::internal::Benchmark* b) {
    for (int bpp : {16, 32})
        for (int n : {64, 256, 1024, 4096})
            b->Args({bpp, n});
}

__attribute__((noinline)) void ProductFrames(int n) {
    for (int i = 0; i < n; ++i) {
        SceneFrame();
        g_DDraw.Present();
    }
}

template <class Pixel> __attribute__((noinline)) void HandFrames(HandScreen<Pixel>& screen, int n) {
    for (int i = 0; i < n; ++i) {
        screen.Clear();
        for (Sprite& s : Sprites) {
            MoveSprite(s);
            screen.Copy(s.x, s.y);
        }
        screen.Flip();
        benchmark::ClobberMemory();
    }
}

template <class Pixel> void CountedFrames(int n) {
    StartSaver(sizeof(Pixel) * 8);
    ProductFrames(n);
    HandScreen<Pixel> screen;
    StartSaver(sizeof(Pixel) * 8);
    HandFrames(screen, n);
}

} // namespace

BENCHMARK(BM_SceneFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaledFrame)->Apply(Scales)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandScaled)->Apply(Scales)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--frames") == 0) {
        int n = atoi(argv[2]), bpp = atoi(argv[3]);
        if (n <= 0 || (bpp != 16 && bpp != 32)) return 2;
        if (bpp == 16)
            CountedFrames<uint16_t>(n);
        else
            CountedFrames<uint32_t>(n);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
