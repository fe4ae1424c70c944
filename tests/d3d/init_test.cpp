// CD3D::Init on a working display: what it asks of Direct3D and retained mode, in order, and
// what it leaves behind; each failing step with its one message.
#include "tests/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

using Init3D = D3DTest;

TEST_F(Init3D, BuildsTheSceneChoosesTheHardwareDeviceAndMakesTheDevicePart) {
    ASSERT_EQ(Start3D(16), 1);
    const GUID hal = host::DefaultDirect3DDevices()[1].guid;
    const std::vector<std::string> expected = {
        "IDirectDraw::QueryInterface(IID_IDirect3D2)",
        "Direct3DRMCreate()",
        "IDirect3DRM::QueryInterface(IID_IDirect3DRM2)",
        "IDirect3DRM::Release()",
        "IDirect3DRM2::CreateFrame(0)",
        "IDirect3DRMFrame2::SetSceneBackground(0)",
        "IDirect3DRM2::CreateFrame(frame#1)",
        "IDirect3DRMFrame2::SetPosition(frame#1, 0, 0, 0)",
        "IDirect3DRMFrame2::SetOrientation(frame#1, 0, 0, 0, 0, 0, 0)",
        "IDirect3DRM2::CreateLight(0, 0xff666666)",
        "IDirect3DRMFrame2::AddLight(light#1)",
        "IDirect3DRM2::SetDefaultTextureColors(64)",
        "IDirect3DRM2::SetDefaultTextureShades(32)",
        "IDirect3D2::EnumDevices()",
        "IDirectDraw::GetCaps(380, 0)",
        "IDirectDraw::CreateSurface({flags 0x47, caps 0x24000, 640x480})",
        "IDirectDrawSurface::AddAttachedSurface(" + Name(g_D3D.zBuffer) + ")",
        "IDirect3D2::CreateDevice(" + host::JournalGuid(hal) + ", " + Name(g_DDraw.back) + ")",
        "IDirect3DRM2::CreateDeviceFromD3D(d3d#1, d3ddev#1)",
        "IDirect3DRMDevice2::SetQuality(136)",
        "IDirect3DRMDevice2::SetShades(32)",
        "IDirect3DRMDevice2::SetDither(0)",
        "IDirect3DRMDevice2::SetTextureQuality(2)",
        "IDirect3DRMDevice2::SetRenderMode(0x3)",
        "IDirect3DRMDevice2::GetWidth()",
        "IDirect3DRMDevice2::GetHeight()",
        "IDirect3DRM2::CreateViewport(rmdev#1, frame#2, 0, 0, 640, 480)",
        "IDirect3DRMViewport::SetBack(1000)",
    };
    EXPECT_EQ(Calls({"IDirect3D", "Direct3DRMCreate", "IDirectDraw::", "IDirectDrawSurface::"}),
              expected);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{});
    EXPECT_EQ(NewDebugLines(),
              Cp932All({std::string("[") + kHalDescription + u8"]を使用します\n"}));

    EXPECT_EQ(g_D3D.ready, 1);
    EXPECT_EQ(g_D3D.rmBase, nullptr) << "the first interface is held only until rm is had";
    EXPECT_EQ(AppState.hw3DChosen, 1);
    EXPECT_TRUE(memcmp(&g_D3D.choice.guid, &hal, sizeof hal) == 0);
    EXPECT_STREQ(g_D3D.choice.description, kHalDescription);
    EXPECT_EQ(g_D3D.choice.zDepth, 16);
    EXPECT_EQ(g_D3D.choice.zMemoryCaps, (DWORD)DDSCAPS_VIDEOMEMORY);

    host::FrameState scene, camera;
    ASSERT_TRUE(host::GetFrameState(g_D3D.scene, &scene));
    ASSERT_TRUE(host::GetFrameState(g_D3D.camera, &camera));
    EXPECT_EQ(scene.parent, "0");
    EXPECT_EQ(scene.background, 0u);
    EXPECT_EQ(scene.lights, std::vector<std::string>{Name(g_D3D.lights[31])});
    EXPECT_EQ(camera.parent, Name(g_D3D.scene));
    EXPECT_EQ(camera.positionReference, Name(g_D3D.scene));
    EXPECT_EQ(camera.orientationReference, Name(g_D3D.scene));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(camera.position[i], 0.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(camera.orientation[i], 0.0f) << "component " << i << ": all six are zero";

    host::LightState light;
    ASSERT_TRUE(host::GetLightState(g_D3D.lights[31], &light));
    EXPECT_EQ(light.type, (int)D3DRMLIGHT_AMBIENT);
    EXPECT_EQ(light.color, 0xFF666666u);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(g_D3D.lights[i], nullptr) << i;

    host::RMState rm;
    ASSERT_TRUE(host::GetRMState(g_D3D.rm, &rm));
    EXPECT_EQ(rm.textureColors, 64u);
    EXPECT_EQ(rm.textureShades, 32u);

    host::RMDeviceState device;
    ASSERT_TRUE(host::GetRMDeviceState(g_D3D.rmDevice, &device));
    EXPECT_EQ(device.d3dDevice, Name(g_D3D.d3dDevice));
    EXPECT_EQ(device.shades, 32u);
    EXPECT_EQ(device.dither, FALSE);
    EXPECT_EQ(device.textureQuality, (int)D3DRMTEXTURE_MIPNEAREST);
    EXPECT_EQ(device.renderMode, 3u);

    host::ViewportState viewport;
    ASSERT_TRUE(host::GetViewportState(g_D3D.viewport, &viewport));
    EXPECT_EQ(viewport.device, Name(g_D3D.rmDevice));
    EXPECT_EQ(viewport.camera, Name(g_D3D.camera));
    EXPECT_EQ(viewport.x, 0u);
    EXPECT_EQ(viewport.y, 0u);
    EXPECT_EQ(viewport.width, 640u);
    EXPECT_EQ(viewport.height, 480u);
    EXPECT_EQ(viewport.back, 1000.0f);

    EXPECT_EQ(host::AttachedSurfaces(g_DDraw.back),
              std::vector<IDirectDrawSurface*>{g_D3D.zBuffer});
    host::Image z = host::SurfaceImage(g_D3D.zBuffer);
    EXPECT_EQ(z.width, 640);
    EXPECT_EQ(z.height, 480);
    EXPECT_EQ(z.bpp, 16);
}

// Retained mode comes from d3drm.dll, loaded by name at Init: the program does not import it,
// and Windows since Vista has none.
TEST_F(Init3D, RetainedModeIsLoadedFromItsLibraryWhereItIsMade) {
    ASSERT_EQ(Start3D(16), 1);
    EXPECT_EQ(Calls({"LoadLibraryA", "GetProcAddress", "Direct3DRMCreate", "IDirectDraw::Query"}),
              (std::vector<std::string>{
                  "IDirectDraw::QueryInterface(IID_IDirect3D2)", "LoadLibraryA(\"d3drm.dll\")",
                  "GetProcAddress(" + host::Name(g_D3D.rmLibrary) + ", \"Direct3DRMCreate\")",
                  "Direct3DRMCreate()"}));
    EXPECT_NE(g_D3D.rmLibrary, nullptr);
    EXPECT_EQ(Count("FreeLibrary"), 0) << "held while the 3D object lives";
    const std::string module = "Module#" + host::Name(g_D3D.rmLibrary).substr(5);
    auto live = host::LiveObjectList();
    EXPECT_NE(std::find(live.begin(), live.end(), module), live.end()) << "counted while loaded";
    ResetD3DState(); // static termination
    live = host::LiveObjectList();
    EXPECT_EQ(std::find(live.begin(), live.end(), module), live.end()) << "freed with the rest";
}

TEST_F(Init3D, WithoutTheLibraryRetainedModeCannotBeMade) {
    host::SetLibraryPresent("d3drm.dll", false);
    EXPECT_EQ(Start3D(16), 0);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{Cp932(u8"Direct3D RMの構築に失敗しました")});
    EXPECT_EQ(Count("GetProcAddress"), 0);
    EXPECT_EQ(Count("Direct3DRMCreate"), 0);
    EXPECT_EQ(Count("IDirect3D2::EnumDevices"), 0);
    EXPECT_EQ(g_D3D.rmLibrary, nullptr);
    ResetD3DState(); // static termination
    display_test::TerminateDisplay();
    EXPECT_EQ(Objects3D(), std::vector<std::string>{});
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

TEST_F(Init3D, ARefusedMipMappedFilterFallsBackToNearest) {
    host::RefuseTextureQuality(D3DRMTEXTURE_MIPNEAREST);
    ASSERT_EQ(Start3D(16), 1);
    EXPECT_EQ(host::JournalWith("IDirect3DRMDevice2::SetTextureQuality"),
              (std::vector<std::string>{"IDirect3DRMDevice2::SetTextureQuality(2)",
                                        "IDirect3DRMDevice2::SetTextureQuality(0)"}));
    host::RMDeviceState device;
    ASSERT_TRUE(host::GetRMDeviceState(g_D3D.rmDevice, &device));
    EXPECT_EQ(device.textureQuality, (int)D3DRMTEXTURE_NEAREST);
    EXPECT_EQ(g_D3D.ready, 1);
}

// Each step that can stop CD3D::Init, with the message it shows once; nothing is left alive
// after static termination.
TEST_F(Init3D, EveryFailingStepShowsItsMessageOnceAndEndsInit) {
    struct Case {
        const char* call;
        long long result;
        int nth;
        const char* message;
    };
    const Case cases[] = {
        {"IDirectDraw::QueryInterface", E_NOINTERFACE, 1, u8"Direct3D IMの構築に失敗しました"},
        {"LoadLibraryA", 0, 1, u8"Direct3D RMの構築に失敗しました"},
        {"GetProcAddress", 0, 1, u8"Direct3D RMの構築に失敗しました"},
        {"Direct3DRMCreate", E_OUTOFMEMORY, 1, u8"Direct3D RMの構築に失敗しました"},
        {"Direct3DRMCreate", S_FALSE, 1, u8"Direct3D RMの構築に失敗しました"},
        {"IDirect3DRM::QueryInterface", E_NOINTERFACE, 1,
         u8"DirectXのバージョンが古いためRMを取得できません"},
        {"IDirect3DRM2::CreateFrame", D3DRMERR_BADVALUE, 1, u8"シーンの作成に失敗しました"},
        {"IDirect3DRM2::CreateFrame", D3DRMERR_BADVALUE, 2, u8"カメラの作成に失敗しました"},
        {"IDirectDraw::CreateSurface", DDERR_OUTOFMEMORY, 1, u8"Ｚバッファの作成に失敗しました"},
        {"IDirectDrawSurface::AddAttachedSurface", DDERR_CANNOTATTACHSURFACE, 1,
         u8"Ｚバッファのアタッチに失敗しました"},
        {"IDirect3D2::CreateDevice", D3DERR_INITFAILED, 1,
         u8"Direct3D IMデバイスの作成に失敗しました"},
        {"IDirect3DRM2::CreateDeviceFromD3D", D3DRMERR_BADOBJECT, 1,
         u8"Direct3D RMデバイスの作成に失敗しました"},
        {"IDirect3DRM2::CreateDeviceFromD3D", S_FALSE, 1,
         u8"Direct3D RMデバイスの作成に失敗しました"},
        {"IDirect3DRM2::CreateViewport", D3DRMERR_BADVALUE, 1,
         u8"ビューポートの作成に失敗しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth) + " gives " +
                     std::to_string(c.result));
        TearDown();
        SetUp();
        ASSERT_EQ(StartDisplay(16), 1);
        host::FailCall(c.call, c.result, c.nth);
        boxesBefore = host::MessageBoxes().size();
        EXPECT_EQ(g_D3D.Init(), 0);
        EXPECT_EQ(NewMessages(), std::vector<std::string>{Cp932(c.message)});
        EXPECT_EQ(g_D3D.ready, 0);
        ResetD3DState(); // static termination
        display_test::TerminateDisplay();
        EXPECT_EQ(Objects3D(), std::vector<std::string>{});
        EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
    }
}

TEST_F(Init3D, AFailedZBufferAsksForNoDevice) {
    // A failed z-buffer stops CD3D::CreateDevice before any device is asked for.
    ASSERT_EQ(StartDisplay(16), 1);
    host::FailCall("IDirectDraw::CreateSurface", DDERR_OUTOFMEMORY);
    host::ClearJournal();
    EXPECT_EQ(g_D3D.Init(), 0);
    EXPECT_EQ(host::JournalFind("IDirect3D2::CreateDevice"), -1);
    EXPECT_EQ(host::JournalFind("IDirect3DRMDevice2::"), -1);
    EXPECT_EQ(g_D3D.zBuffer, nullptr);
    EXPECT_NE(g_D3D.scene, nullptr) << "the scene part stays for the release";
}

} // namespace
} // namespace d3d_test
