// The global device objects. Defined together, in this order, so that static
// initialisation constructs them in this order and static termination destroys them in
// the reverse one.
#include "d3d/cd3d.h"
#include "display/cddraw.h"
#include "sound/cdsound.h"

CDDraw g_DDraw;
CD3D g_D3D;
CDSound g_DSound;
CDPlay g_DPlay; // last: initialises COM first of all, uninitialises it first at exit
