// Surfaces made straight on the stand-in's DirectDraw, for tests of the stand-in itself.
#pragma once

#include "platform/host/hostctl.h"

namespace testing_support {

// An offscreen plain surface of width x height with `extraCaps` added to its caps; the
// creation is expected to succeed (null when it did not).
IDirectDrawSurface* MakeOffscreen(IDirectDraw* dd, int width, int height, DWORD extraCaps = 0);

} // namespace testing_support
