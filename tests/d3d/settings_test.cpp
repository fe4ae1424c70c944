// The quality and texture filter of the shipped settings (no 3D: the flat quality).
#include "tests/d3d/settings_cases.inc"
