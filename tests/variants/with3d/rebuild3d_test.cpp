// Whole runs with 3D on where the display comes back only through a full rebuild (its surfaces
// cannot be restored): the 3D device part moves onto the new DirectDraw object around the same
// scene; rebuilds that fail half-way end in their messages and a clean close.
#include "tests/d3d/shell3d_fixture.h"
#include "tests/support/text.h"

#include <algorithm>

namespace {

using testing_support::Cp932;

class Rebuild3D : public Shell3DTest {
  protected:
    static constexpr DWORD kAway = 300;  // another program takes the display
    static constexpr DWORD kBack = 500;  // and gives it back: the saver is in front again
    static constexpr DWORD kAfter = 800; // frames have run since

    // The display taken and given back; the driver cannot restore the lost surfaces, so the
    // saver builds the display anew. `arm` runs as the saver comes to the front again.
    static void TakenAndRebuilt(std::function<void()> arm = [] {}) {
        host::At(kAway, [] {
            host::SetSurfaceRestoreFails(true);
            host::TakeDisplay();
            host::SwitchAway();
        });
        host::At(kBack, [arm] {
            arm();
            host::GiveBackDisplay(); // the saver's window is activated again
            host::SwitchBack();
            host::SetSurfaceRestoreFails(false);
        });
    }
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const host::MessageBoxRecord& box : host::MessageBoxes())
            out.push_back(box.text);
        return out;
    }
    static std::vector<std::string> Live(const char* kind) {
        std::vector<std::string> out;
        for (const std::string& o : host::LiveObjectList())
            if (o.compare(0, strlen(kind), kind) == 0) out.push_back(o);
        return out;
    }
    static bool ShowsSomething() {
        host::Image screen = host::ScreenImage();
        return std::any_of(screen.pixels.begin(), screen.pixels.end(),
                           [](uint32_t p) { return p != 0; });
    }
};

// On Windows the old object, kept alive by its Direct3D interface, would keep the exclusive
// level from the new one; on Wine the device would be made through the old object's Direct3D.
TEST_F(Rebuild3D, TheDevicePartMovesOntoTheNewDirectDrawObjectAroundTheSameScene) {
    for (host::Platform platform : {host::Platform::Windows, host::Platform::Wine}) {
        SCOPED_TRACE(platform == host::Platform::Windows ? "Windows" : "Wine");
        TearDown();
        SetUp();
        host::SetPlatform(platform);
        struct {
            int live = -1;
            std::string dd, back;
            IDirect3DRMFrame2* scene = nullptr;
            IDirect3DRMFrame2* camera = nullptr;
            IDirect3DRMLight* light = nullptr;
        } start;
        struct {
            int live = -1;
            std::string dd, exclusive, d3dOf, back, device, rmDevice;
            std::vector<std::string> ddAlive;
            bool shows = false;
            int flipsSinceRebuild = 0;
            bool ready = false;
        } after;
        host::At(kAway - 50, [&] {
            start.live = host::LiveObjects();
            start.dd = host::ObjectName(g_DDraw.dd);
            start.back = host::ObjectName(g_DDraw.back);
            start.scene = g_D3D.scene;
            start.camera = g_D3D.camera;
            start.light = g_D3D.lights[31];
        });
        TakenAndRebuilt();
        host::At(kAfter, [&] {
            after.live = host::LiveObjects();
            after.dd = host::ObjectName(g_DDraw.dd);
            after.exclusive = host::ExclusiveObject();
            after.d3dOf = host::DirectDrawOf(g_D3D.d3d);
            after.back = host::ObjectName(g_DDraw.back);
            after.device = host::ObjectName(g_D3D.d3dDevice);
            host::RMDeviceState rmState;
            if (host::GetRMDeviceState(g_D3D.rmDevice, &rmState))
                after.rmDevice = rmState.d3dDevice;
            after.ddAlive = Live("DirectDraw#");
            after.shows = ShowsSomething();
            int restore = host::JournalFind("IDirectDrawSurface::Restore");
            after.flipsSinceRebuild = 0;
            for (int i = host::JournalFind("IDirectDrawSurface::Flip", restore); i >= 0;
                 i = host::JournalFind("IDirectDrawSurface::Flip", i + 1))
                ++after.flipsSinceRebuild;
            after.ready = g_D3D.ready == 1;
        });
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{}) << "no message box";

        EXPECT_EQ(host::JournalWith("IDirectDrawSurface::Restore").size(), 1u)
            << "the plain restore was tried and failed";
        EXPECT_NE(after.dd, start.dd) << "a new DirectDraw object";
        EXPECT_EQ(after.ddAlive, std::vector<std::string>{"DirectDraw#2"}) << "the old one is gone";
        EXPECT_EQ(after.exclusive, after.dd) << "the new object has the exclusive level";
        EXPECT_EQ(after.d3dOf, after.dd) << "Direct3D queried from the new object";
        EXPECT_NE(after.back, start.back);
        const std::vector<std::string> devices = host::JournalWith("IDirect3D2::CreateDevice(");
        ASSERT_EQ(devices.size(), 2u);
        EXPECT_NE(devices[1].find(", " + after.back + ")"), std::string::npos)
            << devices[1] << ": on the new back buffer";
        EXPECT_EQ(after.rmDevice, after.device);
        EXPECT_TRUE(after.ready);

        // The scene part is kept, and the device choice: no second enumeration.
        EXPECT_EQ(g_D3D.scene, start.scene);
        EXPECT_EQ(g_D3D.camera, start.camera);
        EXPECT_EQ(g_D3D.lights[31], start.light);
        EXPECT_EQ(host::JournalWith("IDirect3D2::EnumDevices").size(), 1u);
        EXPECT_EQ(host::JournalWith("IDirect3DRM2::CreateFrame").size(), 2u);
        EXPECT_EQ(host::JournalWith("LoadLibraryA").size(), 1u);

        EXPECT_EQ(after.live, start.live) << "as many objects as after start-up";
        EXPECT_GT(after.flipsSinceRebuild, 3);
        EXPECT_TRUE(after.shows) << "the frames draw the faces again";
        StaticTermination();
        EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
    }
}

// A rebuild that fails half-way: each step's message, then the close (or, when only 3D is
// lost, the program running on without its device); nothing alive after static termination.
// Once the close has destroyed the window, the device step's message has no owner to show on.
TEST_F(Rebuild3D, AFailedRebuildShowsItsMessagesAndClosesCleanly) {
    const std::string lost = u8"バッファが復元できません\nアプリケーションを終了します\n";
    const std::string noZ = u8"Ｚバッファの作成に失敗しました";
    const std::string noDevice = u8"Direct3D IMデバイスの作成に失敗しました";
    struct Case {
        const char* call;
        long long result;
        bool persistent;
        std::string first, second; // the boxes shown
        std::string deviceStep;    // the 3D device part's message
        bool closes;
    };
    const Case cases[] = {
        // No DirectDraw object at all (neither the enumerated driver nor the default device).
        {"DirectDrawCreate", DDERR_OUTOFMEMORY, true, u8"DirectDrawの作成に失敗しました", lost, noZ,
         true},
        // A DirectDraw object but no back buffer.
        {"IDirectDrawSurface::GetAttachedSurface", DDERR_NOTFOUND, false,
         u8"バックバッファを取得できません", lost, noZ, true},
        {"IDirectDraw::SetCooperativeLevel", DDERR_EXCLUSIVEMODEALREADYSET, false,
         u8"強調レベルの設定に失敗しました", lost, noZ, true},
        // The surfaces made, then the rebuild fails before Direct3D is queried again; by the
        // device step the closed window has taken the display's surfaces with it.
        {"IDirectDrawSurface::GetDC", DDERR_CANTCREATEDC, false, u8"GDIをアクセスできません", lost,
         u8"Ｚバッファのアタッチに失敗しました", true},
        // The display is back, but the new object gives no Direct3D.
        {"IDirectDraw::QueryInterface", E_NOINTERFACE, false, u8"Direct3D IMの構築に失敗しました",
         noDevice, noDevice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        TearDown();
        SetUp();
        TakenAndRebuilt([&c] { host::FailCall(c.call, c.result, 1, c.persistent); });
        bool windowAfter = false;
        host::At(kAfter, [&] { windowAfter = IsWindow(AppState.hWnd) != 0; });
        EXPECT_EQ(RunWinMain(), 0);
        EXPECT_EQ(Boxes(), (std::vector<std::string>{Cp932(c.first), Cp932(c.second)}));
        const std::vector<std::string> reports = host::JournalWith("MessageBoxW(");
        ASSERT_FALSE(reports.empty());
        EXPECT_NE(reports.back().find(", L\"" + c.deviceStep + "\", "), std::string::npos)
            << "the device step fails as reported";
        EXPECT_EQ(g_D3D.ready, 0);
        EXPECT_EQ(windowAfter, !c.closes);
        EXPECT_FALSE(IsWindow(AppState.hWnd));
        EXPECT_EQ(host::JournalWith("host: "), std::vector<std::string>{}) << "no misuse";
        host::ClearFaults();
        StaticTermination();
        EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
    }
}

} // namespace
