// Base fixture of the scene's whole-run tests: the display and image slots of ImagesTest (the
// scene's and input's globals start as at process start, as every fixture's do).
#pragma once

#include "app/shell.h"
#include "input/input.h"
#include "scene/scene.h"
#include "tests/images/images_fixture.h"

#include <cstring>

namespace scene_test {

class SceneRunTest : public images_test::ImagesTest {};

} // namespace scene_test
