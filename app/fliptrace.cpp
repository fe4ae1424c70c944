// The flip timestamps of the pacing benchmark's build, written when the process ends.
#include "app/fliptrace.h"

#include <cstdio>

namespace {
LARGE_INTEGER flips[FlipTraceCapacity];
int flipCount = 0;

// Static termination, after WinMain has returned: a run ended by its own input leaves its
// whole trace; a run killed from outside leaves none.
struct TraceWriter {
    ~TraceWriter() {
        if (TraceFlips) WriteFlipTrace(SAVER_TRACE_FLIPS_FILE);
    }
} traceWriter;
} // namespace

void RecordFlip() {
    if (flipCount < FlipTraceCapacity) QueryPerformanceCounter(&flips[flipCount++]);
}

int FlipTraceCount() {
    return flipCount;
}

int WriteFlipTrace(const char* path) {
    FILE* f = fopen(path, "w");
    if (!f) return 0;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    fprintf(f, "frequency %lld\n", (long long)frequency.QuadPart);
    for (int i = 0; i < flipCount; ++i)
        fprintf(f, "%lld\n", (long long)flips[i].QuadPart);
    return fclose(f) == 0 ? 1 : 0;
}
