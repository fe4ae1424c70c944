// The 3D object back to how the program starts, for test fixtures: what static termination
// does to it, then a new one as static initialisation makes it. Call it before the stand-in
// and the display are reset. Header-only: the support library links after the product.
#pragma once

#include "d3d/cd3d.h"

#include <new>

inline void ResetD3DState() {
    g_D3D.~CD3D();
    new (&g_D3D) CD3D();
}
