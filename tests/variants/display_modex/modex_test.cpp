// UseModeX 1: 320 x 240 with 8-bit colour in Mode X.
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class DisplayModeX : public DisplayTest {};

TEST_F(DisplayModeX, StartsIn320x240x8WithTheModeLockedAndAPalette) {
    ASSERT_EQ(StartDisplay(32), 1);
    EXPECT_EQ(g_DDraw.width, 320);
    EXPECT_EQ(g_DDraw.height, 240);
    EXPECT_EQ(g_DDraw.bpp, 8);
    EXPECT_EQ(g_DDraw.coopFlags, 0x51u);
    EXPECT_EQ(g_DDraw.bufferCount, 2);
    EXPECT_EQ(g_DDraw.modeLocked, 1);
    EXPECT_NE(g_DDraw.palette, nullptr);
    EXPECT_EQ(g_DDraw.clipRight, 320);
    EXPECT_EQ(g_DDraw.clipBottom, 240);
    // No desktop depth is asked for or logged.
    EXPECT_EQ(DebugLines(),
              Cp932All({u8"[Primary Display Driver]を使用します\n", u8"MODEXで起動します\n"}));
    EXPECT_EQ(Count("GetDeviceCaps"), 0);
    EXPECT_EQ(
        Calls({"IDirectDraw::SetCooperativeLevel", "IDirectDraw::SetDisplayMode", "CreateRectRgn"}),
        (std::vector<std::string>{"CreateRectRgn(0, 0, 320, 240)",
                                  "IDirectDraw::SetCooperativeLevel(hwnd#1, 0x51)",
                                  "IDirectDraw::SetDisplayMode(320, 240, 8)"}));
    host::ScreenMode m = host::CurrentScreenMode();
    EXPECT_TRUE(m.width == 320 && m.height == 240 && m.bpp == 8);
    // The palette's system colours come from the 8-bit mode in force.
    std::vector<PALETTEENTRY> e(256);
    g_DDraw.palette->GetEntries(0, 0, 256, e.data());
    EXPECT_EQ(e[255].peRed, 255);
    EXPECT_EQ(e[10].peRed, 192);
    TerminateDisplay();
    EXPECT_EQ(host::CurrentScreenMode().width, 1024);
}

} // namespace
} // namespace display_test
