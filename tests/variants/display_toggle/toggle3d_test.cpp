// Alt+Enter with 3D wanted: the device part goes before the surfaces and comes back on the
// new ones once the other arrangement is applied; the scene stays.
#include "app/shell.h"
#include "tests/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using Toggle3D = D3DTest;

TEST_F(Toggle3D, TheSwitchRemakesTheDevicePartAroundTheSameScene) {
    host::SetDesktop(1024, 768, 16);
    host::SetCommandLine({"/s"});
    InitFramework();
    AppState.use3D = 1; // as RenderQuality3D 0 or more would set it
    ASSERT_EQ(CreateMainWindow(host::Instance()), 1);
    ASSERT_EQ(g_DDraw.Init(), 1);
    ASSERT_EQ(g_D3D.Init(), 1);
    InitApplication();
    IDirect3DRMFrame2* scene = g_D3D.scene;
    IDirect3DRMFrame2* camera = g_D3D.camera;
    IDirect3DRMLight* light = g_D3D.lights[31];
    const size_t live = Objects3D().size();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round));
        host::ClearJournal();
        SendMessageA(AppState.hWnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
        int viewportGone = host::JournalFind("IDirect3DRMViewport::Release");
        int surfacesGone = host::JournalFind("IDirectDraw::RestoreDisplayMode") >= 0
                               ? host::JournalFind("IDirectDraw::RestoreDisplayMode")
                               : host::JournalFind("IDirectDrawClipper::Release");
        int applied = host::JournalFind("IDirectDraw::SetCooperativeLevel");
        int zMade = host::JournalFind("IDirectDraw::CreateSurface({flags 0x47");
        ASSERT_GE(viewportGone, 0);
        EXPECT_LT(viewportGone, surfacesGone);
        EXPECT_LT(applied, zMade);
        EXPECT_EQ(g_D3D.ready, 1);
        EXPECT_EQ(g_D3D.scene, scene);
        EXPECT_EQ(g_D3D.camera, camera);
        EXPECT_EQ(g_D3D.lights[31], light);
        EXPECT_EQ(host::AttachedSurfaces(g_DDraw.back),
                  std::vector<IDirectDrawSurface*>{g_D3D.zBuffer});
        host::ViewportState viewport;
        ASSERT_TRUE(host::GetViewportState(g_D3D.viewport, &viewport));
        EXPECT_EQ(viewport.width, 640u) << "the device is the mode's size, not the window's";
        EXPECT_EQ(Objects3D().size(), live);
    }
    EXPECT_TRUE(NewMessages().empty());
}

// A switch whose new arrangement cannot be applied leaves no back buffer: the device part
// then fails at its z-buffer, as any z-buffer does, and the program closes cleanly.
TEST_F(Toggle3D, ASwitchThatLeavesNoBackBufferFailsAtTheZBuffer) {
    host::SetDesktop(1024, 768, 16);
    host::SetCommandLine({"/s"});
    InitFramework();
    AppState.use3D = 1;
    ASSERT_EQ(CreateMainWindow(host::Instance()), 1);
    ASSERT_EQ(g_DDraw.Init(), 1);
    ASSERT_EQ(g_D3D.Init(), 1);
    InitApplication();
    host::FailCall("IDirectDraw::SetCooperativeLevel", DDERR_EXCLUSIVEMODEALREADYSET);
    SendMessageA(AppState.hWnd, WM_SYSKEYUP, VK_RETURN, 0x20000001);
    EXPECT_EQ(g_DDraw.back, nullptr);
    EXPECT_EQ(NewMessages(), (std::vector<std::string>{Cp932(u8"強調レベルの設定に失敗しました"),
                                                       Cp932(u8"Ｚバッファの作成に失敗しました")}));
    EXPECT_EQ(g_D3D.ready, 0);
    EXPECT_EQ(host::JournalWith("host: "), std::vector<std::string>{});
    RequestClose();
    EXPECT_FALSE(IsWindow(AppState.hWnd));
    ResetD3DState(); // static termination
    display_test::TerminateDisplay();
    EXPECT_EQ(Objects3D(), std::vector<std::string>{});
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

} // namespace
} // namespace d3d_test
