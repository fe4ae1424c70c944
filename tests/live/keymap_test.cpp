// X keys as the virtual-key codes the program polls.
#include "platform/live/keymap.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

TEST(KeyMap, GivesTheCodesWindowsReports) {
    const struct {
        unsigned long sym;
        int vk;
        int sided;
    } cases[] = {
        {XK_a, 'A', 0},           {XK_Z, 'Z', 0},           {XK_5, '5', 0},
        {XK_Escape, 0x1B, 0},     {XK_space, 0x20, 0},      {XK_Return, 0x0D, 0},
        {XK_Shift_L, 0x10, 0xA0}, {XK_Shift_R, 0x10, 0xA1}, {XK_Control_R, 0x11, 0xA3},
        {XK_Alt_L, 0x12, 0xA4},   {XK_F1, 0x70, 0},         {XK_F12, 0x7B, 0},
        {XK_Left, 0x25, 0},       {XK_KP_7, 0x67, 0},       {XK_slash, 0xBF, 0},
        {XK_odiaeresis, 0xFF, 0}, // no code of its own, still a key that goes down and up
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live::VirtualKeyOf(c.sym), c.vk) << "keysym 0x" << std::hex << c.sym;
        EXPECT_EQ(live::SidedVirtualKeyOf(c.sym), c.sided) << "keysym 0x" << std::hex << c.sym;
    }
}

} // namespace
