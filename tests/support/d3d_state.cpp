#include "tests/support/d3d_state.h"

#include "d3d/cd3d.h"

#include <new>

void ResetD3DState() {
    g_D3D.~CD3D();
    new (&g_D3D) CD3D();
}
