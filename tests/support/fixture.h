// Base fixture: every test starts on a fresh stand-in.
#pragma once

#include "platform/host/hostctl.h"

#include <gtest/gtest.h>

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { host::Reset(); }
};
