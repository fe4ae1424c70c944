// The 3D object over its life: the device part made again after the display came back and
// kept away after a failure, activation and painting passed to the retained-mode device, and
// the release of everything it holds, in order, exactly once.
#include "app/shell.h"
#include "tests/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

class Life3D : public D3DTest {
  protected:
    // Started and running, as after InitApplication.
    void Run3D() {
        ASSERT_EQ(Start3D(16), 1);
        AppState.active = 1;
        host::ClearJournal();
        boxesBefore = host::MessageBoxes().size();
    }
    static void Activate(WPARAM wParam) { MainWndProc(AppState.hWnd, WM_ACTIVATE, wParam, 0); }
    // Another program takes the display and gives it back; the window is activated again.
    static void DisplayTakenAndGivenBack() {
        host::TakeDisplay();
        Activate(WA_INACTIVE);
        host::GiveBackDisplay();
        Activate(WA_ACTIVE);
    }
    static int Live() { return (int)Objects3D().size() + (int)DisplayObjects().size(); }
};

TEST_F(Life3D, TheDisplayGivenBackRebuildsTheDevicePartAroundTheSameScene) {
    Run3D();
    IDirect3DRMFrame2* scene = g_D3D.scene;
    IDirect3DRMFrame2* camera = g_D3D.camera;
    IDirect3DRMLight* light = g_D3D.lights[31];
    IDirectDrawSurface* back = g_DDraw.back;
    const int liveAfterInit = Live();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("rebuild " + std::to_string(round));
        const std::string oldZ = Name(g_D3D.zBuffer);
        DisplayTakenAndGivenBack();
        EXPECT_EQ(g_DDraw.back, back) << "a plain restore keeps the back buffer";
        EXPECT_EQ(NewMessages(), std::vector<std::string>{});
        EXPECT_EQ(g_D3D.ready, 1);
        EXPECT_EQ(AppState.active, 1);
        EXPECT_EQ(g_D3D.scene, scene);
        EXPECT_EQ(g_D3D.camera, camera);
        EXPECT_EQ(g_D3D.lights[31], light);
        EXPECT_NE(Name(g_D3D.zBuffer), oldZ) << "a new z-buffer";
        // The old z-buffer goes with its device part: one attached, nothing piling up.
        EXPECT_EQ(host::AttachedSurfaces(back), std::vector<IDirectDrawSurface*>{g_D3D.zBuffer});
        EXPECT_EQ(Live(), liveAfterInit);
        EXPECT_EQ(host::Direct3DRefs(scene), 1u);
    }
    // The enumeration ran once, at start-up.
    EXPECT_EQ(Count("IDirect3D2::EnumDevices"), 0);
    EXPECT_EQ(Count("IDirect3D2::CreateDevice"), 3);
    EXPECT_EQ(Count("IDirect3DRM2::CreateFrame"), 0);
}

TEST_F(Life3D, ReleaseDeviceEmptiesTheDevicePartInOrder) {
    Run3D();
    const std::string z = Name(g_D3D.zBuffer);
    g_D3D.ReleaseDevice();
    EXPECT_EQ(g_D3D.ready, 0);
    EXPECT_EQ(g_D3D.viewport, nullptr);
    EXPECT_EQ(g_D3D.rmDevice, nullptr);
    EXPECT_EQ(g_D3D.d3dDevice, nullptr);
    EXPECT_EQ(g_D3D.zBuffer, nullptr);
    EXPECT_EQ(
        Calls({"IDirect3DRMViewport::Release", "IDirect3DRMDevice2::Release",
               "IDirect3DDevice2::Release", "IDirectDrawSurface::", "IDirect3DRMFrame2::Release"}),
        (std::vector<std::string>{"IDirect3DRMViewport::Release()", "IDirect3DRMDevice2::Release()",
                                  "IDirect3DDevice2::Release()",
                                  "IDirectDrawSurface::DeleteAttachedSurface(0, " + z + ")",
                                  "IDirectDrawSurface::Release()"}));
    EXPECT_EQ(host::AttachedSurfaces(g_DDraw.back), std::vector<IDirectDrawSurface*>{});
    g_D3D.ReleaseDevice(); // nothing left to release
    EXPECT_EQ(Count("IDirect3DRMViewport::Release"), 1);
}

TEST_F(Life3D, AFailedRebuildFromTheWindowProcedureLeavesNoDeviceAndForwardsNothing) {
    Run3D();
    host::FailCall("IDirect3D2::CreateDevice", D3DERR_INITFAILED);
    DisplayTakenAndGivenBack();
    EXPECT_EQ(NewMessages(),
              std::vector<std::string>{Cp932(u8"Direct3D IMデバイスの作成に失敗しました")});
    EXPECT_EQ(g_D3D.ready, 0);
    EXPECT_EQ(AppState.active, 1) << "the program runs on";
    EXPECT_TRUE(IsWindow(AppState.hWnd));
    host::ClearJournal();
    Activate(WA_INACTIVE);
    Activate(WA_ACTIVE);
    EXPECT_EQ(Count("IDirect3DRMDevice2::QueryInterface"), 0);
    // The next rebuild (display taken again) makes it.
    DisplayTakenAndGivenBack();
    EXPECT_EQ(g_D3D.ready, 1);
}

TEST_F(Life3D, ActivationPassesOnlyTheLowWord) {
    Run3D();
    struct Case {
        WPARAM wParam;
        const char* passed;
    };
    const Case cases[] = {
        {WA_ACTIVE, "0x1"},
        {MAKEWPARAM(WA_INACTIVE, 1), "0"},
        {MAKEWPARAM(WA_CLICKACTIVE, 0xFFFF), "0x2"},
        {MAKEWPARAM(WA_ACTIVE, 0x8000), "0x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wParam);
        host::ClearJournal();
        Activate(c.wParam);
        EXPECT_EQ(Calls({"IDirect3DRM"}),
                  (std::vector<std::string>{
                      "IDirect3DRMDevice2::QueryInterface(IID_IDirect3DRMWinDevice)",
                      std::string("IDirect3DRMWinDevice::HandleActivate(") + c.passed + ")",
                      "IDirect3DRMWinDevice::Release()"}));
    }
    EXPECT_EQ(host::Direct3DRefs(g_D3D.rmDevice), 2u) << "ours and the viewport's";
}

TEST_F(Life3D, NoWindowInterfaceNoForwarding) {
    Run3D();
    host::FailCall("IDirect3DRMDevice2::QueryInterface", E_NOINTERFACE, 1, true);
    Activate(WA_ACTIVE);
    g_D3D.HandlePaint(nullptr);
    EXPECT_EQ(Count("IDirect3DRMDevice2::QueryInterface"), 2);
    EXPECT_EQ(Count("IDirect3DRMWinDevice::"), 0);
}

TEST_F(Life3D, NothingIsForwardedWithout3DOrWithoutTheDevice) {
    Run3D();
    AppState.use3D = 0;
    Activate(WA_ACTIVE);
    AppState.use3D = 1;
    g_D3D.ReleaseDevice();
    Activate(WA_ACTIVE);
    EXPECT_EQ(Count("IDirect3DRMDevice2::QueryInterface"), 0);
}

TEST_F(Life3D, ReleaseLetsGoOfEverythingOnceInReverseOrder) {
    Run3D();
    // Objects a program would have put in the tables.
    IDirect3DRMFrame2 *recordFrame = nullptr, *first = nullptr, *last = nullptr;
    IDirect3DRMLight* light0 = nullptr;
    ASSERT_EQ(g_D3D.rm->CreateFrame(nullptr, &recordFrame), D3DRM_OK);
    ASSERT_EQ(g_D3D.rm->CreateFrame(g_D3D.scene, &first), D3DRM_OK);
    first->Release(); // the scene holds it; ours follows as the table's
    first->AddRef();
    ASSERT_EQ(g_D3D.rm->CreateFrame(nullptr, &last), D3DRM_OK);
    ASSERT_EQ(g_D3D.rm->CreateLight(D3DRMLIGHT_POINT, 0xFFFFFFFF, &light0), D3DRM_OK);
    g_D3D.objectRecords[7].object = recordFrame;
    memset(g_D3D.objectRecords[7].data, 0xAB, sizeof g_D3D.objectRecords[7].data);
    g_D3D.objects[0] = first;
    g_D3D.objects[255] = last;
    g_D3D.lights[0] = light0;
    const std::string z = Name(g_D3D.zBuffer);
    const std::string library = host::Name(g_D3D.rmLibrary);
    host::ClearJournal();

    g_D3D.Release();
    EXPECT_EQ(Calls({"IDirect3D", "IDirectDrawSurface::", "IDirectDraw::", "FreeLibrary"}),
              (std::vector<std::string>{
                  "IDirect3DRMFrame2::Release()", // objectRecords[7]
                  "IDirect3DRMFrame2::Release()", // objects[0]
                  "IDirect3DRMFrame2::Release()", // objects[255]
                  "IDirect3DRMLight::Release()",  // lights[0]
                  "IDirect3DRMLight::Release()",  // lights[31]
                  "IDirect3DRMViewport::Release()", "IDirect3DRMDevice2::Release()",
                  "IDirect3DDevice2::Release()",
                  "IDirectDrawSurface::DeleteAttachedSurface(0, " + z + ")",
                  "IDirectDrawSurface::Release()", // the z-buffer
                  "IDirect3DRMFrame2::Release()",  // camera
                  "IDirect3DRMFrame2::Release()",  // scene
                  "IDirect3DRM2::Release()", "IDirect3D2::Release()",
                  "FreeLibrary(" + library + ")", // after every retained-mode interface
              }));
    EXPECT_EQ(g_D3D.rmLibrary, nullptr);
    EXPECT_EQ(g_D3D.objectRecords[7].object, nullptr);
    EXPECT_EQ(g_D3D.objects[0], nullptr);
    EXPECT_EQ(g_D3D.objects[255], nullptr);
    EXPECT_EQ(g_D3D.lights[0], nullptr);
    EXPECT_EQ(g_D3D.lights[31], nullptr);
    for (auto* p : {(void*)g_D3D.d3d, (void*)g_D3D.rm, (void*)g_D3D.scene, (void*)g_D3D.camera})
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(g_D3D.objectRecords[7].data[0], 0xAB) << "the record's field is not the release's";
    EXPECT_EQ(Objects3D(), std::vector<std::string>{});
    g_D3D.Release(); // again: nothing to release
    EXPECT_EQ(Count("IDirect3D2::Release"), 1);
}

} // namespace
} // namespace d3d_test
