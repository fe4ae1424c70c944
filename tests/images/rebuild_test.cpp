// A full rebuild of the display: the slots give up their surfaces while the old DirectDraw
// object exists and are filled again on the new one.
#include "app/shell.h"
#include "scene/scene.h"
#include "tests/images/images_fixture.h"

namespace images_test {
namespace {

class SlotsAcrossARebuild : public ImagesTest {
  protected:
    // WinMain's start-up up to the frame loop, on a 16-bit desktop.
    void StartSaver() {
        host::SetDesktop(1024, 768, 16);
        host::SetCommandLine({"/s"});
        InitFramework();
        ASSERT_EQ(CreateMainWindow(host::Instance()), 1);
        ASSERT_EQ(g_DDraw.Init(), 1);
        InitApplication();
        InitScene();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        ASSERT_NE(ImageSlots[0].surface, nullptr);
        ASSERT_NE(ImageSlots[256].surface, nullptr);
    }
    // The display taken by another program and given back, on a driver that cannot restore
    // surfaces: the saver is activated again as that program ends.
    static void ForceRebuild() {
        host::SetSurfaceRestoreFails(true);
        host::TakeDisplay();
        host::ClearJournal();
        host::GiveBackDisplay();
    }
    static bool ShowsSomething() {
        host::Image screen = host::ScreenImage();
        for (uint32_t p : screen.pixels)
            if (p != 0) return true;
        return false;
    }
};

TEST_F(SlotsAcrossARebuild, NoSlotKeepsASurfaceOfTheReleasedObject) {
    StartSaver();
    std::string face = host::ObjectName(ImageSlots[0].surface);
    std::string work = host::ObjectName(ImageSlots[256].surface);
    size_t lines = host::DebugOutput().size();
    ForceRebuild();
    ASSERT_EQ(AppState.active, 1);
    ASSERT_TRUE(IsWindow(AppState.hWnd));

    // Released before the old object, made again after the new one works.
    int releaseOld = host::JournalFind("IDirectDraw::Release()");
    int createNew = host::JournalFind("DirectDrawCreate(");
    int reload = host::JournalFind("LoadImageA(");
    ASSERT_NE(releaseOld, -1);
    EXPECT_GT(createNew, releaseOld);
    EXPECT_GT(reload, host::JournalFind("IDirectDrawSurface::GetDC()", createNew));
    EXPECT_NE(host::ObjectName(ImageSlots[0].surface), face);
    EXPECT_NE(host::ObjectName(ImageSlots[256].surface), work);
    EXPECT_EQ(ImageSlots[256].width, 640);
    std::vector<std::string> logged = Logged(lines);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), Cp932(u8"BUFFER LOST:BMP[TEST1]をリロードします。\n"));

    // The next frame draws the faces again, and no call touches the released object.
    ASSERT_EQ(RunFrame(), 1);
    EXPECT_EQ(Count("host: "), 0) << ::testing::PrintToString(host::JournalWith("host: "));
    EXPECT_EQ(Count("IDirectDrawSurface::BltFast("), SpriteCount);
    EXPECT_TRUE(ShowsSomething());
    EXPECT_EQ(ImageSlots[0].colorKey, 0xFFFFu);
}

// What the hooks prevent: without them the slots still hold surfaces of the released object.
TEST_F(SlotsAcrossARebuild, WithoutTheHooksTheSlotsUseTheReleasedObject) {
    StartSaver();
    RemoveSurfaceOwner(ReleaseSlotsBeforeRebuild);
    ForceRebuild();
    ASSERT_EQ(RunFrame(), 1);
    EXPECT_GT(Count("host: "), 0);
}

TEST_F(SlotsAcrossARebuild, AFailedRebuildLoadsNothingAndLeavesNothingBehind) {
    StartSaver();
    host::TakeDisplay(); // not given back: the new object cannot take the display
    host::ClearJournal();
    host::SwitchBack(); // the user comes back meanwhile
    EXPECT_FALSE(IsWindow(AppState.hWnd));
    EXPECT_EQ(Count("LoadImageA("), 0);
    for (const ImageSlot& slot : ImageSlots)
        EXPECT_EQ(slot.surface, nullptr);
    EXPECT_EQ(Count("host: "), 0);
    EXPECT_EQ(RunFrame(), 0);
    display_test::TerminateDisplay();
    EXPECT_EQ(DisplayObjects(), std::vector<std::string>{});
}

} // namespace
} // namespace images_test
