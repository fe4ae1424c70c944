// Finding one simulated frame in a screenshot of the Windows build: where the frame lies in
// the shot and how many of its pixels differ there.
#pragma once

#include "tools/png.h"

// Two colours are the same when no channel differs by more than `tolerance` (16-bit 565
// colours widen differently on different systems: 31 may show as 248 or as 255).
bool SameColor(const uint8_t* a, const uint8_t* b, int tolerance);

// Pixels of `frame` that differ from `shot` with the frame's top-left corner at (x, y), which
// must keep the frame inside the shot. Counting stops once the count passes `limit`, so the
// result is exact only up to limit + 1.
long CountDiffering(const RgbImage& shot, int x, int y, const RgbImage& frame, int tolerance,
                    long limit);

struct FramePlacement {
    bool found = false; // a placement with at most `limit` differing pixels
    int x = 0;
    int y = 0;
    long differing = 0; // at (x, y)
};

// The placement of `frame` inside `shot` with the fewest differing pixels, when some
// placement has at most `limit` of them. Placements whose sampled pixels already disagree are
// passed over without a full count, so a match covered in small part (a cursor, a window
// corner) is still found but a shot showing something else costs little.
FramePlacement SearchFrame(const RgbImage& shot, const RgbImage& frame, int tolerance, long limit);

// The frame as the hack shows it in a window of `width` x `height`: scaled with its aspect
// kept (the largest frame-shaped rectangle that fits, sizes rounded down), nearest neighbour
// (the frame pixel a window pixel's offset maps to, rounded down), centred (an odd margin
// pixel to the right or below), black around it.
RgbImage FitFrame(const RgbImage& frame, int width, int height);
