// The global device objects. Defined together, in this order, so that static
// initialisation constructs them in this order and static termination destroys them in
// the reverse one.
#include "d3d/cd3d.h"
#include "display/cddraw.h"

CDDraw g_DDraw;
CD3D g_D3D;
