// A windowed start beside other monitors: the window is on the desktop with the rest, and no
// monitor is covered.
#include "tests/shell/covers_fixture.h"

namespace display_test {
namespace {

using CoversWindowed = CoversTest;

TEST_F(CoversWindowed, NoMonitorIsCovered) {
    Script script = {{500, [] {
                          ASSERT_EQ(g_DDraw.ready, 1);
                          EXPECT_EQ(Shown(), std::vector<std::string>{});
                          EXPECT_EQ(RectTexts(host::MonitorRects()).at(1), "1024,0,2048,768");
                      }}};
    EXPECT_EQ(RunSaver(host::Platform::Windows, {{1024, 0, 2048, 768}}, script), 0);
    EXPECT_TRUE(endedByEscape);
    EXPECT_EQ(Count("RegisterClassExA(\"Class Korvane Cover\")"), 0);
}

} // namespace
} // namespace display_test
