// RenderQuality3D 0 (3D wanted) with a windowed start.
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class Display3D : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        AppState.use3D = 1; // as the start-up derives it from RenderQuality3D
    }
};

TEST_F(Display3D, AnEightBitDesktopGoesFullScreenAt16BitsWithA3DFlipChain) {
    ASSERT_EQ(StartDisplay(8), 1);
    EXPECT_EQ(g_DDraw.bpp, 16);
    EXPECT_EQ(g_DDraw.coopFlags, g_DDraw.coopFullScreen);
    EXPECT_EQ(g_DDraw.modeLocked, 1);
    EXPECT_EQ(g_DDraw.palette, nullptr);
    EXPECT_EQ(Count("IDirectDraw::CreateSurface({flags 0x21, caps 0x2218, backbuffers 1})"), 1);
}

TEST_F(Display3D, OtherDesktopsKeepTheWindowAndTheirDepth) {
    for (int desktop : {16, 24, 32}) {
        SCOPED_TRACE(desktop);
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(desktop), 1);
        EXPECT_EQ(g_DDraw.bpp, desktop);
        EXPECT_EQ(g_DDraw.coopFlags, (DWORD)DDSCL_NORMAL);
        EXPECT_EQ(g_DDraw.modeLocked, 0);
        // The windowed primary is the desktop: only the back buffer is made for 3D.
        EXPECT_EQ(Count("IDirectDraw::CreateSurface({flags 0x1, caps 0x200})"), 1);
        EXPECT_EQ(Count("IDirectDraw::CreateSurface({flags 0x7, caps 0x2040, 640x480})"), 1);
    }
}

} // namespace
} // namespace display_test
