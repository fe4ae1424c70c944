// The pacing benchmark's build: one counter value per flip, in the order of the flips, and the
// file it writes at exit.
#include "app/fliptrace.h"
#include "app/shell.h"
#include "tests/scene/scene_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class TraceFlipsRun : public scene_test::SceneRunTest {};

TEST_F(TraceFlipsRun, EveryFlipGetsTheCounterReadAfterIt) {
    // A key goes down and comes up: the frame at 250 ms sees the release and closes (and
    // still flips).
    host::At(160, [] { host::SetKey(VK_SPACE, true); });
    host::At(210, [] { host::SetKey(VK_SPACE, false); });
    host::SetDesktop(1024, 768, 32);
    host::SetCommandLine({"/s"});
    ASSERT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);

    std::vector<std::string> journal = host::Journal();
    std::vector<size_t> flips, counters;
    for (size_t i = 0; i < journal.size(); ++i) {
        if (journal[i].rfind("IDirectDrawSurface::Flip(", 0) == 0) flips.push_back(i);
        if (journal[i] == "QueryPerformanceCounter()") counters.push_back(i);
    }
    ASSERT_EQ(flips.size(), 5u) << "frames at 50 to 250 ms";
    ASSERT_EQ(counters.size(), flips.size());
    for (size_t k = 0; k < flips.size(); ++k) {
        EXPECT_GT(counters[k], flips[k]) << "after flip " << k;
        if (k + 1 < flips.size()) {
            EXPECT_LT(counters[k], flips[k + 1]) << "before flip " << k + 1;
        }
    }
    EXPECT_EQ(FlipTraceCount(), 5);

    char path[] = "/tmp/trace_flips_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_NE(fd, -1);
    close(fd);
    ASSERT_EQ(WriteFlipTrace(path), 1);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    remove(path);
    // The stand-in's counter: a microsecond a count on the virtual clock.
    EXPECT_EQ(lines, (std::vector<std::string>{"frequency 1000000", "50000", "100000", "150000",
                                               "200000", "250000"}));
    EXPECT_EQ(WriteFlipTrace("/nonexistent-dir/flips.txt"), 0);
}

} // namespace
