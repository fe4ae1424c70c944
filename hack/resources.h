// The program's resources, built into the hack: the sprite bitmap "TEST1" (the icon "TEST2"
// needs no pixels on the live platform).
#pragma once

namespace hack {

void RegisterResources();

} // namespace hack
