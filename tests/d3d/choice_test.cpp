// The Direct3D device choice of the enumeration callback: which description is judged, the
// colour model, the render depth of the mode, the z-buffer depth and where it lives.
#include "tests/d3d/d3d_fixture.h"

namespace d3d_test {
namespace {

const DWORD kAllDepths = DDBD_16 | DDBD_24 | DDBD_32;

class Choice : public D3DTest {
  protected:
    // A display on the default 3D driver (ddDeviceChosen 1) or on one without 3D (0), with
    // that much free video memory.
    void StartOn(bool threeDDriver, int desktopBpp, DWORD vidMemFree) {
        host::DisplayDriver driver = host::DefaultDisplayDrivers()[0];
        if (!threeDDriver) driver.caps &= ~(DWORD)DDCAPS_3D;
        driver.vidMemFree = vidMemFree;
        host::SetDisplayDrivers({driver});
        ASSERT_EQ(StartDisplay(desktopBpp), 1);
        ASSERT_EQ(AppState.ddDeviceChosen, threeDDriver ? 1 : 0);
        boxesBefore = host::MessageBoxes().size();
        debugBefore = host::DebugOutput().size();
        host::ClearJournal();
    }
};

TEST_F(Choice, RulesPickTheDeviceItsZBufferDepthAndMemory) {
    struct Case {
        const char* what;
        bool threeDDriver;
        int desktop;
        DWORD vidMemFree;
        std::vector<host::Direct3DDevice> devices;
        const char* chosen; // "" when none qualifies
        int zDepth;
        DWORD zMemory;
        int hw3DChosen;
    };
    const DWORD video = DDSCAPS_VIDEOMEMORY, system = DDSCAPS_SYSTEMMEMORY;
    const DWORD need16 = 2 * 640 * 480;
    const Case cases[] = {
        {"Wine's devices on a 3D driver: the HAL", true, 16, 0x800000,
         host::DefaultDirect3DDevices(), kHalDescription, 16, video, 1},
        {"Wine's devices without a 3D driver: none (no mono emulation)", false, 16, 0x800000,
         host::DefaultDirect3DDevices(), "", 0, 0, 0},
        {"a mono emulation device without a 3D driver: 16-bit z in system memory",
         false,
         16,
         0x800000,
         {Device("mono", 0, 0, 0, D3DCOLOR_MONO, DDBD_16, DDBD_24 | DDBD_32, 1)},
         "mono",
         16,
         system,
         0},
        {"a 3D driver judges emulation of a device without hardware colour model",
         true,
         16,
         0x800000,
         {Device("mono", 0, 0, 0, D3DCOLOR_MONO, DDBD_16, DDBD_16, 1)},
         "mono",
         16,
         system,
         0},
        {"hardware that is not RGB does not qualify",
         true,
         16,
         0x800000,
         {Device("hw mono", D3DCOLOR_MONO, kAllDepths, DDBD_16, 0, 0, 0, 1)},
         "",
         0,
         0,
         0},
        {"hardware z-buffer depths 24 and 32 give 24",
         true,
         16,
         0x800000,
         {Device("hw", D3DCOLOR_RGB, kAllDepths, DDBD_24 | DDBD_32, 0, 0, 0, 1)},
         "hw",
         24,
         video,
         1},
        {"hardware with only 32-bit z-buffers gets 32",
         true,
         16,
         0x800000,
         {Device("hw", D3DCOLOR_RGB, kAllDepths, DDBD_32, 0, 0, 0, 1)},
         "hw",
         32,
         video,
         1},
        {"no z-buffer depth: passed over",
         true,
         16,
         0x800000,
         {Device("hw", D3DCOLOR_RGB, kAllDepths, DDBD_8, 0, 0, 0, 1)},
         "",
         0,
         0,
         0},
        {"exactly the z-buffer's bytes free: system memory",
         true,
         16,
         need16,
         {Device("hw", D3DCOLOR_RGB, DDBD_16, DDBD_16, 0, 0, 0, 1)},
         "hw",
         16,
         system,
         1},
        {"one byte more free: video memory",
         true,
         16,
         need16 + 1,
         {Device("hw", D3DCOLOR_RGB, DDBD_16, DDBD_16, 0, 0, 0, 1)},
         "hw",
         16,
         video,
         1},
        {"Wine's free memory, compared unsigned: video memory",
         true,
         16,
         4291821567u,
         {Device("hw", D3DCOLOR_RGB, DDBD_16, DDBD_16, 0, 0, 0, 1)},
         "hw",
         16,
         video,
         1},
        {"a 24-bit mode needs 24-bit rendering",
         true,
         24,
         0x800000,
         {Device("hw16", D3DCOLOR_RGB, DDBD_16 | DDBD_32, DDBD_16, 0, 0, 0, 1)},
         "",
         0,
         0,
         0},
        {"a 32-bit mode needs 32-bit rendering",
         true,
         32,
         0x800000,
         {Device("hw16", D3DCOLOR_RGB, DDBD_16 | DDBD_24, DDBD_16, 0, 0, 0, 1),
          Device("hw32", D3DCOLOR_RGB, DDBD_32, DDBD_16, 0, 0, 0, 2)},
         "hw32",
         16,
         video,
         1},
        {"an 8-bit mode needs no render depth",
         true,
         8,
         0x800000,
         {Device("hw", D3DCOLOR_RGB, 0, DDBD_16, 0, 0, 0, 1)},
         "hw",
         16,
         video,
         1},
        {"a hardware device ends the choice",
         true,
         16,
         0x800000,
         {Device("first", D3DCOLOR_RGB, kAllDepths, DDBD_16, 0, 0, 0, 1),
          Device("second", D3DCOLOR_RGB, kAllDepths, DDBD_32, 0, 0, 0, 2),
          Device("soft", 0, 0, 0, D3DCOLOR_MONO, kAllDepths, DDBD_16, 3)},
         "first",
         16,
         video,
         1},
        {"the last software device that qualifies",
         false,
         16,
         0x800000,
         {Device("soft 1", 0, 0, 0, D3DCOLOR_MONO, kAllDepths, DDBD_16, 1),
          Device("soft 2", 0, 0, 0, D3DCOLOR_MONO, kAllDepths, DDBD_24, 2),
          Device("rgb", 0, 0, 0, D3DCOLOR_RGB, kAllDepths, DDBD_16, 3)},
         "soft 2",
         16,
         system,
         0},
        {"hardware after software replaces it",
         true,
         16,
         0x800000,
         {Device("soft", 0, 0, 0, D3DCOLOR_MONO, kAllDepths, DDBD_16, 1),
          Device("hw", D3DCOLOR_RGB, kAllDepths, DDBD_24, 0, 0, 0, 2)},
         "hw",
         24,
         video,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        host::SetDirect3DDevices(c.devices);
        StartOn(c.threeDDriver, c.desktop, c.vidMemFree);
        bool none = c.chosen[0] == '\0';
        EXPECT_EQ(g_D3D.Init(), none ? 0 : 1);
        EXPECT_STREQ(g_D3D.choice.description, c.chosen);
        EXPECT_EQ(g_D3D.choice.zDepth, c.zDepth);
        EXPECT_EQ(g_D3D.choice.zMemoryCaps, c.zMemory);
        EXPECT_EQ(AppState.hw3DChosen, c.hw3DChosen);
        EXPECT_EQ(NewDebugLines(), Cp932All({std::string("[") + c.chosen + u8"]を使用します\n"}));
        // Only a hardware choice asks for the free video memory, once per qualifying device.
        EXPECT_EQ(Count("IDirectDraw::GetCaps"), c.hw3DChosen ? 1 : 0);
        if (none) {
            GUID zero = {};
            EXPECT_TRUE(memcmp(&g_D3D.choice.guid, &zero, sizeof zero) == 0);
            // No device qualified: the z-buffer fails before DirectDraw or a device is asked.
            EXPECT_EQ(NewMessages(),
                      std::vector<std::string>{Cp932(u8"Ｚバッファの作成に失敗しました")});
            EXPECT_EQ(Count("IDirectDraw::CreateSurface"), 0);
            EXPECT_EQ(Count("IDirect3D2::CreateDevice"), 0);
            EXPECT_EQ(g_D3D.ready, 0);
        } else {
            EXPECT_EQ(NewMessages(), std::vector<std::string>{});
            char request[96];
            snprintf(request, sizeof request,
                     "IDirectDraw::CreateSurface({flags 0x47, caps %#x, 640x480})",
                     c.zMemory | DDSCAPS_ZBUFFER);
            EXPECT_EQ(Count(request), 1) << request;
            EXPECT_EQ(host::SurfaceImage(g_D3D.zBuffer).bpp, c.zDepth);
            EXPECT_EQ(g_D3D.ready, 1);
        }
    }
}

// The callback alone: every call is D3DENUMRET_OK and, once hardware is chosen, nothing else
// is looked at.
TEST_F(Choice, TheCallbackAlwaysGoesOnAndStopsLookingAfterHardware) {
    StartOn(true, 16, 0x800000);
    DeviceChoice choice;
    memset(&choice, 0, sizeof choice);
    host::Direct3DDevice hw = Device("hw", D3DCOLOR_RGB, kAllDepths, DDBD_16, 0, 0, 0, 1);
    host::Direct3DDevice none = Device("none", 0, 0, 0, 0, 0, 0, 2);
    char hwName[] = "hw", noneName[] = "none", label[] = "name";
    EXPECT_EQ(
        D3DEnumCallback(&none.guid, noneName, label, &none.hardware, &none.emulation, &choice),
        D3DENUMRET_OK);
    EXPECT_EQ(choice.zDepth, 0);
    EXPECT_EQ(D3DEnumCallback(&hw.guid, hwName, label, &hw.hardware, &hw.emulation, &choice),
              D3DENUMRET_OK);
    EXPECT_EQ(AppState.hw3DChosen, 1);
    host::Direct3DDevice later = Device("later", D3DCOLOR_RGB, kAllDepths, DDBD_32, 0, 0, 0, 3);
    char laterName[] = "later";
    EXPECT_EQ(
        D3DEnumCallback(&later.guid, laterName, label, &later.hardware, &later.emulation, &choice),
        D3DENUMRET_OK);
    EXPECT_STREQ(choice.description, "hw");
    EXPECT_EQ(choice.zDepth, 16);
    EXPECT_EQ(Count("IDirectDraw::GetCaps"), 1);
}

TEST_F(Choice, ALongDescriptionIsCutSafely) {
    StartOn(true, 16, 0x800000);
    DeviceChoice choice;
    memset(&choice, 0, sizeof choice);
    host::Direct3DDevice hw = Device("", D3DCOLOR_RGB, kAllDepths, DDBD_16, 0, 0, 0, 1);
    std::string longText(1000, 'x');
    char label[] = "name";
    D3DEnumCallback(&hw.guid, &longText[0], label, &hw.hardware, &hw.emulation, &choice);
    EXPECT_EQ(strlen(choice.description), sizeof choice.description - 1);
    EXPECT_EQ(choice.zDepth, 16) << "the field after the text is intact";
}

} // namespace
} // namespace d3d_test
