// Painting with 3D in a window: while the window is inactive, WM_PAINT lets the retained-mode
// device repaint before the back buffer is presented; otherwise it only validates.
#include "app/shell.h"
#include "tests/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using Paint3D = D3DTest;

TEST_F(Paint3D, AnInactiveWindowPaintsThroughTheDeviceBeforePresenting) {
    ASSERT_EQ(Start3D(16), 1);
    ASSERT_EQ(g_DDraw.coopFlags, (DWORD)DDSCL_NORMAL);
    struct Case {
        const char* what;
        int active;
        int ready3D;
        bool forwarded;
        bool presented;
    };
    const Case cases[] = {
        {"inactive, 3D ready", 0, 1, true, true},
        {"active", 1, 1, false, false},
        {"inactive, no 3D device", 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppState.active = c.active;
        g_D3D.ready = c.ready3D;
        InvalidateRect(AppState.hWnd, nullptr, FALSE);
        host::ClearJournal();
        EXPECT_EQ(MainWndProc(AppState.hWnd, WM_PAINT, 0, 0), 0);
        int begin = host::JournalFind("BeginPaint");
        int paint = host::JournalFind("IDirect3DRMWinDevice::HandlePaint(hdc#");
        int present = host::JournalFind("IDirectDrawSurface::Blt(");
        int end = host::JournalFind("EndPaint");
        ASSERT_GE(begin, 0);
        EXPECT_EQ(paint >= 0, c.forwarded);
        EXPECT_EQ(present >= 0, c.presented);
        if (c.forwarded) {
            EXPECT_LT(begin, paint);
            EXPECT_LT(paint, present) << "the device repaints before the back buffer is shown";
            EXPECT_EQ(Count("IDirect3DRMWinDevice::Release"), 1);
        }
        EXPECT_LT(std::max({begin, paint, present}), end);
    }
    g_D3D.ready = 1;
}

} // namespace
} // namespace d3d_test
