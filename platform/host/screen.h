// The display as the GDI and DirectDraw models share it: the mode in force, the memory on
// screen and the palettes. Implemented in ddraw.cpp; included by platform/host/*.cpp only.
#pragma once

#include "platform/host/core.h"

namespace host {

// Bits per pixel of the display mode in force (the desktop's unless a program changed it).
int ScreenDepth();
// Colour planes of that mode: the desktop's (SetDesktop) while it is in force, else 1.
int ScreenPlanes();

// The pixels on screen now: the front buffer of an exclusive flip chain, the memory of a
// changed display mode, or the desktop.
std::shared_ptr<PixelBuffer> ScreenMemory();

// The configured system palette (256 entries) that GetSystemPaletteEntries reports.
const std::vector<PALETTEENTRY>& SystemPaletteEntries();

// The colours 8-bit memory shows: every 8-bit buffer of the model shares this table, and a
// palette attached to a primary surface writes into it.
std::shared_ptr<std::vector<PALETTEENTRY>> HardwarePalette();

// A region of the GDI model.
struct Region : Object {
    explicit Region(const RECT& r) : Object(Kind::Region), rect(r) {}
    RECT rect;
};

} // namespace host
