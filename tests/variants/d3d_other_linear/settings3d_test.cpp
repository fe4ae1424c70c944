// The quality and texture filter of this build's 3D settings.
#include "tests/d3d/settings_cases.inc"
