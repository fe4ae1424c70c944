// What the program says, as a hack says it: message boxes and debugger lines on a stream
// (standard error, where the daemon shows them when a hack dies), in UTF-8.
#pragma once

#include <cstdio>
#include <string>

namespace live {

// From now on message boxes are written to `out` ("hanerukao: CAPTION: TEXT") and answered
// OK at once.
void ReportMessageBoxes(FILE* out);
// From now on the debugger's lines are written to `out` ("hanerukao: debug: TEXT").
void ReportDebugLines(FILE* out);

} // namespace live
