// RenderQuality3D 0: 3D is wanted.
#include "tests/shell/shell_fixture.h"

namespace {

using With3D = ShellTest;

TEST_F(With3D, InitFrameworkTurnsThreeDOnAndEverythingElseOff) {
    AppState.active = 1;
    AppState.closing = 1;
    InitFramework();
    EXPECT_EQ(AppState.use3D, 1);
    EXPECT_EQ(AppState.active, 0);
    EXPECT_EQ(AppState.closing, 0);
}

} // namespace
