// Force16Bit 1 with a windowed start and WindowWidth 0.
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class DisplayForce16 : public DisplayTest {};

TEST_F(DisplayForce16, AnyDesktopBut16BitGoesFullScreenAt16BitsWithTheModeLocked) {
    for (int desktop : {8, 24, 32}) {
        SCOPED_TRACE(desktop);
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(desktop), 1);
        EXPECT_EQ(g_DDraw.bpp, 16);
        EXPECT_EQ(g_DDraw.coopFlags, g_DDraw.coopFullScreen);
        EXPECT_EQ(g_DDraw.modeLocked, 1);
        EXPECT_EQ(Count("IDirectDraw::SetDisplayMode(640, 480, 16)"), 1);
        EXPECT_EQ(g_DDraw.palette, nullptr);
        EXPECT_EQ(DebugLines().back(), Cp932(u8"16bitカラーで起動します\n"));
    }
}

TEST_F(DisplayForce16, OnA16BitDesktopItChangesNothingAndTheWindowTakesTheModeSize) {
    ASSERT_EQ(StartDisplay(16), 1);
    EXPECT_EQ(g_DDraw.coopFlags, (DWORD)DDSCL_NORMAL);
    EXPECT_EQ(g_DDraw.modeLocked, 0);
    EXPECT_EQ(host::JournalWith("AdjustWindowRectEx(")
                  .at(0)
                  .rfind("AdjustWindowRectEx({0, 0, 640, 480}, ", 0),
              0u);
    RECT client;
    GetClientRect(AppState.hWnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
}

} // namespace
} // namespace display_test
