// Base fixture of the scene's whole-run tests: the display and image slots of ImagesTest, with
// the scene's and input's globals back at their start values.
#pragma once

#include "app/shell.h"
#include "input/input.h"
#include "scene/scene.h"
#include "tests/images/images_fixture.h"

#include <cstring>

namespace scene_test {

class SceneRunTest : public images_test::ImagesTest {
  protected:
    void SetUp() override {
        ImagesTest::SetUp();
        memset(KeyStates, 0, sizeof KeyStates);
        memset(Sprites, 0, sizeof Sprites);
        firstMouseX = firstMouseY = 0;
    }
};

} // namespace scene_test
