// The display object's construction and destruction.
#include "display/cddraw.h"

CDDraw::CDDraw()
    : dd(nullptr), primary(nullptr), back(nullptr), clipper(nullptr), palette(nullptr),
      clipRegion(nullptr), bufferCount(0), coopFlags(0), coopWindowed(8), coopFullScreen(19),
      ready(0), modeLocked(0), paused(0), waitVBlank(0), width(0), height(0), bpp(0), clipLeft(0),
      clipRight(0), clipTop(0), clipBottom(0), rop2(13) {}

CDDraw::~CDDraw() {}
