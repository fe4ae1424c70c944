#include "tests/support/surfaces.h"

#include <gtest/gtest.h>

#include <cstring>

namespace testing_support {

IDirectDrawSurface* MakeOffscreen(IDirectDraw* dd, int width, int height, DWORD extraCaps) {
    DDSURFACEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = (DWORD)width;
    d.dwHeight = (DWORD)height;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | extraCaps;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
}

} // namespace testing_support
