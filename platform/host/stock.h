// Stock objects of the stand-in (GetStockObject), for its other modules.
#pragma once

#include "platform/host/win32_types.h"

namespace host {

// The colour of a stock brush; false when `object` is not one. `hollow` for NULL_BRUSH.
bool StockBrushColor(const void* object, COLORREF* color, bool* hollow);

} // namespace host
