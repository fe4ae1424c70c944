// Fixture of the input tests: a fresh stand-in and fresh input state, with the framework
// fields input reads cleared.
#pragma once

#include "app/framework.h"
#include "display/cddraw.h"
#include "input/input.h"
#include "tests/support/fixture.h"

#include <cstring>
#include <string>
#include <vector>

class InputTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        g_DDraw.width = 640;
        g_DDraw.height = 480;
    }

    // The GetAsyncKeyState lines a scan of codes first..last (inclusive) writes.
    static std::vector<std::string> KeyScan(int first, int last) {
        std::vector<std::string> lines;
        for (int vk = first; vk <= last; ++vk)
            lines.push_back("GetAsyncKeyState(" + std::to_string(vk) + ")");
        return lines;
    }
};
