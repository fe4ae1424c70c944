// The screen saver on an 8-bit desktop: 640x480 at 8 bits with the built-in palette.
#include "tests/scene/eight_bit_run.h"

namespace scene_test {
namespace {

TEST_F(EightBitRun, OnAnEightBitDesktopTheFacesShowThroughTheBuiltInPalette) {
    RunAndCheck(640, 480, DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_FULLSCREEN);
}

} // namespace
} // namespace scene_test
