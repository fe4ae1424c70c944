// The screen saver in Mode X: 320x240 at 8 bits, the faces cut at the edges of the mode.
#include "tests/scene/eight_bit_run.h"

namespace scene_test {
namespace {

TEST_F(EightBitRun, InModeXTheFacesShowThroughThePaletteAndStopAtTheEdges) {
    RunAndCheck(320, 240, DDSCL_ALLOWMODEX | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
}

} // namespace
} // namespace scene_test
