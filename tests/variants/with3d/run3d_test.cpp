// Whole runs with 3D on: the 3D object is made after the display and before the application,
// survives the display taken away, and nothing is alive after static termination.
#include "tests/d3d/shell3d_fixture.h"
#include "tests/support/text.h"

namespace {

using testing_support::Cp932;

class Run3D : public Shell3DTest {
  protected:
    static int At(const std::string& prefix) { return host::JournalFind(prefix); }
};

TEST_F(Run3D, StartsAfterTheDisplayRunsAndLeavesNothingAlive) {
    EXPECT_EQ(RunWinMain(), 0);
    EXPECT_EQ(AppState.use3D, 1);
    EXPECT_LT(At("IDirectDraw::SetDisplayMode"), At("IDirectDraw::QueryInterface(IID_IDirect3D2)"));
    EXPECT_LT(At("IDirect3DRMViewport::SetBack"), At("Sleep(50)")) << "3D is ready before frames";
    EXPECT_EQ(At("IDirectDraw::CreateSurface({flags 0x21, caps 0x2218, backbuffers 1})") >= 0, true)
        << "the flip chain can carry a 3D device";
    const auto& debug = host::DebugOutput();
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        Cp932(u8"[Wine D3DDevice using WineD3D and OpenGL]を使用します\n")),
              debug.end());
    EXPECT_TRUE(host::MessageBoxes().empty());
    EXPECT_EQ(g_D3D.ready, 1) << "until static termination";
    StaticTermination();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

TEST_F(Run3D, AFailing3DStartEndsTheProgramBeforeAnyFrame) {
    host::FailCall("Direct3DRMCreate", E_OUTOFMEMORY);
    EXPECT_EQ(RunWinMain(), 0);
    ASSERT_EQ(host::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::MessageBoxes()[0].text, Cp932(u8"Direct3D RMの構築に失敗しました"));
    EXPECT_EQ(At("Sleep(50)"), -1);
    EXPECT_EQ(At("IDirect3D2::EnumDevices"), -1);
    StaticTermination();
    // The window stays until the process ends; no DirectX object does.
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{"Window#1"});
}

TEST_F(Run3D, AFailing3DStartGivesTheTimerPeriodBack) {
    host::FailCall("IDirect3DRM2::CreateFrame", D3DRMERR_BADVALUE);
    EXPECT_EQ(RunWinMain(), 0);
    EXPECT_EQ(host::MessageBoxes().size(), 1u);
    int begin = At("timeBeginPeriod(1)");
    EXPECT_NE(begin, -1);
    EXPECT_LT(begin, At("IDirect3DRM2::CreateFrame"));
    EXPECT_GT(At("timeEndPeriod(1)"), At("MessageBoxW("));
    EXPECT_TRUE(host::TimerPeriods().empty());
    StaticTermination();
}

TEST_F(Run3D, TheDisplayTakenAndGivenBackKeepsTheSceneAndRemakesTheDevice) {
    IDirect3DRMFrame2* scene = nullptr;
    std::string firstViewport, viewportAfter;
    host::At(300, [&] {
        scene = g_D3D.scene;
        firstViewport = host::ObjectName(g_D3D.viewport);
        host::TakeDisplay();
        host::SwitchAway();
    });
    host::At(500, [] {
        host::GiveBackDisplay();
        host::SwitchBack();
    });
    host::At(800, [&] { viewportAfter = host::ObjectName(g_D3D.viewport); });
    EXPECT_EQ(RunWinMain(1000), 0);
    EXPECT_EQ(g_D3D.scene, scene);
    EXPECT_EQ(g_D3D.ready, 1);
    EXPECT_NE(viewportAfter, firstViewport);
    EXPECT_NE(viewportAfter, "0");
    EXPECT_EQ(host::JournalWith("IDirect3D2::CreateDevice").size(), 2u);
    EXPECT_TRUE(host::MessageBoxes().empty());
    StaticTermination();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

} // namespace
