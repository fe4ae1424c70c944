// The monitors as the stand-in's other models see them: the virtual screen, the metrics and the
// message a change of the primary's mode sends (MonitorRects is in hostctl.h). Implemented in
// monitors.cpp; included by platform/host/*.cpp only.
#pragma once

#include "platform/host/core.h"
#include "platform/host/hostctl.h"

namespace host {

// The rectangle around every monitor (SM_XVIRTUALSCREEN and the rest).
RECT VirtualScreen();
// GetSystemMetrics for a monitor index (SM_CMONITORS, the virtual screen); false for others.
bool MonitorMetric(int index, int* value);
// The primary's mode changed, and the other monitors moved with it: every top-level window of
// the program gets WM_DISPLAYCHANGE.
void DisplayChanged();

} // namespace host
