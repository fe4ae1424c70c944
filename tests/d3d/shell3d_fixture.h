// The shell's fixture with the 3D object reset too, before and after each test.
#pragma once

#include "d3d/cd3d.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/d3d_state.h"

class Shell3DTest : public ShellTest {
  protected:
    void SetUp() override {
        ResetD3DState();
        ShellTest::SetUp();
    }
    void TearDown() override {
        ResetD3DState();
        ShellTest::TearDown();
    }
};
