// The colours of the 8-bit palette's entries 10 to 246 and whether the first 8-bit bitmap has
// supplied them yet. Image loading updates both; CDDraw::BuildPalette reads the colours.
#pragma once

#include "platform/winapi.h"

extern COLORREF PaletteColors[256];
extern int PalettePending;
