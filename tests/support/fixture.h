// Base fixture: every test starts with the product's globals as at process start, on a
// fresh stand-in.
#pragma once

#include "platform/host/hostctl.h"
#include "tests/support/product_state.h"

#include <gtest/gtest.h>

class HostTest : public ::testing::Test {
protected:
  void SetUp() override {
      ResetProductState();
      host::Reset();
  }
};
