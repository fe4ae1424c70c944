// The framework state record and the configuration calls.
#include "tests/shell/shell_fixture.h"

#include <cstdlib>
#include <cstring>

namespace {

// Checks the record AppState and the small calls that configure it: each test calls a setter and
// then reads the stored field, so both the return value and the effect are covered. Out-of-range
// input is either clamped or refused with 0, and a refusal must leave the earlier value in place.
// Two frame callbacks exist so that replacing one by the other can be seen.
int FrameA() {
    return 0;
}
int FrameB() {
    return 0;
}

using Framework = ShellTest;

TEST_F(Framework, InitFrameworkZeroesEveryFieldAndLeavesThreeDOffByDefault) {
    // A nonzero fill makes any byte that InitFramework leaves alone show up in the memcmp, padding
    // included.
    memset(&AppState, 0xA5, sizeof AppState);
    InitFramework();
    AppStateData zero = {};
    EXPECT_EQ(memcmp(&AppState, &zero, sizeof AppState), 0);
    EXPECT_EQ(AppState.use3D, 0) << "RenderQuality3D is -1";
}

TEST_F(Framework, SetFrameIntervalClampsToZeroToFiveHundred) {
    const struct {
        int in, stored;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {50, 50}, {500, 500}, {501, 500}, {600, 500}};
    for (auto& c : cases) {
        SetFrameInterval(c.in);
        EXPECT_EQ(AppState.frameInterval, c.stored) << c.in;
    }
}

// The rows depend on their order: the refused values -1, 300 and 257 are expected to leave the 27
// stored by the first row.
TEST_F(Framework, SetQuitKeyAcceptsZeroToTwoHundredFiftySix) {
    const struct {
        int in, result;
        WORD stored;
    } cases[] = {{27, 1, 27}, {-1, 0, 27}, {300, 0, 27}, {257, 0, 27}, {256, 1, 256}, {0, 1, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(SetQuitKey(c.in), c.result) << c.in;
        EXPECT_EQ(AppState.quitKey, c.stored) << c.in;
    }
}

TEST_F(Framework, SetFrameProcRefusesNullAndKeepsTheStoredOne) {
    EXPECT_EQ(SetFrameProc(FrameA), 1);
    EXPECT_EQ(AppState.frameProc, &FrameA);
    EXPECT_EQ(SetFrameProc(nullptr), 0);
    EXPECT_EQ(AppState.frameProc, &FrameA);
    EXPECT_EQ(SetFrameProc(FrameB), 1);
    EXPECT_EQ(AppState.frameProc, &FrameB);
}

TEST_F(Framework, RandomUpToScalesTheRuntimeGeneratorWith32BitArithmetic) {
    // The generator's first values are 41, 18467, 6334 (seed 1).
    EXPECT_EQ(RandomUpTo(608), 0);
    // 18467 * 609 / 32767 is 343.2, cut to 343; the first value gives 41 * 609 / 32767, below 1
    // and so 0.
    EXPECT_EQ(RandomUpTo(608), 343);
    EXPECT_EQ(RandomUpTo(608), 117);
    srand(1);
    // Throws away the 41, so the next call scales 18467.
    rand();
    EXPECT_EQ(RandomUpTo(1000000), 39281) << "18467 * 1000001 wraps at 2^32";

    // 0xF01BF641 makes the next value 32767, the one case that gives n + 1.
    const struct {
        unsigned n;
        int expected;
    } top[] = {{10, 11}, {0, 1}, {0xFFFFFFFFu, 0}};
    // With 32767 the scaling cancels out and leaves n + 1: 11 for 10, 1 for 0, and 0 for
    // 0xFFFFFFFF, where n + 1 wraps.
    for (auto& c : top) {
        srand(0xF01BF641u);
        EXPECT_EQ(RandomUpTo(c.n), c.expected) << c.n;
    }
}

TEST_F(Framework, RequestCloseMarksClosingAndDestroysTheWindowThroughWmClose) {
    HWND w = StartMainWindow();
    ASSERT_NE(w, nullptr);
    const std::string name = host::Name(w); // while it is alive
    host::ClearJournal();
    RequestClose();
    EXPECT_EQ(AppState.closing, 1);
    ASSERT_FALSE(host::Journal().empty());
    EXPECT_EQ(host::Journal().front(), "SendMessageA(" + name + ", 0x0010, 0x0, 0x0)");
    EXPECT_TRUE(Has("DefWindowProcA(" + name + ", 0x0010, 0x0, 0x0)"));
    EXPECT_FALSE(IsWindow(w));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
}

} // namespace
