// Flip timestamps for the pacing benchmark: in a build with SAVER_TRACE_FLIPS=1, the
// performance counter after every flip is kept in memory and written out at exit (to
// SAVER_TRACE_FLIPS_FILE, after a line "frequency N"). Other builds do nothing here.
#pragma once

#include "platform/winapi.h"

#ifndef SAVER_TRACE_FLIPS
#error "SAVER_TRACE_FLIPS comes from the build: see cmake/settings.cmake"
#endif

constexpr bool TraceFlips = SAVER_TRACE_FLIPS != 0;
constexpr int FlipTraceCapacity = TraceFlips ? 1 << 16 : 1; // 55 minutes at 20 a second

void RecordFlip();
inline void TraceFlip() {
    if (TraceFlips) RecordFlip();
}

int FlipTraceCount();
// Writes the frequency line and one count a line; 0 when the file cannot be written.
int WriteFlipTrace(const char* path);
