// The shipped settings (RenderQuality3D -1): a whole run never touches 3D, and the window
// procedure forwards nothing.
#include "tests/d3d/shell3d_fixture.h"

namespace {

using No3D = Shell3DTest;

TEST_F(No3D, AWholeRunNeverCallsInto3D) {
    host::SetCommandLine({"/s"});
    host::At(300, [] { MainWndProc(AppState.hWnd, WM_ACTIVATE, WA_ACTIVE, 0); });
    host::At(400, [] {
        host::TakeDisplay();
        host::SwitchAway();
    });
    host::At(500, [] {
        host::GiveBackDisplay();
        host::SwitchBack();
    });
    host::At(1000, [] { host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1); });
    host::ClearJournal();
    EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
    EXPECT_EQ(AppState.use3D, 0);
    ASSERT_NE(host::JournalFind("IDirectDraw::CreateSurface({flags 0x21, caps 0x218,"), -1)
        << "the flip chain without DDSCAPS_3DDEVICE";
    for (const char* prefix : {"Direct3DRMCreate", "IDirectDraw::QueryInterface", "IDirect3D"})
        EXPECT_EQ(host::JournalFind(prefix), -1) << prefix;
    ResetD3DState(); // static termination: the 3D object has nothing to release
    EXPECT_EQ(host::JournalFind("IDirect3D"), -1);
    ResetDisplay();
    EXPECT_EQ(host::LiveObjects(), 0);
}

} // namespace
