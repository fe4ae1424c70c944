// The 3D object back at its start: what static termination does to g_D3D, then a new one as
// static initialisation makes it. Call it before host::Reset (it releases what g_D3D holds
// through the stand-in) and before the display object is reset (CD3D goes first).
#pragma once

void ResetD3DState();
