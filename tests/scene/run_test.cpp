// The screen saver on the stand-in: what a frame draws, and whole runs from WinMain to static
// termination.
#include "app/shell.h"
#include "input/input.h"
#include "scene/scene.h"
#include "tests/images/images_fixture.h"
#include "tests/scene/scene_fixture.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace scene_test {
namespace {

using images_test::Cp932;

class Scene : public SceneRunTest {
  protected:
    // The screen as the sprites should leave it: black, then the picture at each sprite's
    // place in index order (or the reverse), its key pixels left out.
    static host::Image Composite(const host::Image& picture, uint32_t key, bool reverse = false) {
        host::Image out;
        out.width = 640;
        out.height = 480;
        out.bpp = 16;
        out.pixels.assign(640 * 480, 0);
        for (int n = 0; n < SpriteCount; ++n) {
            const Sprite& s = Sprites[reverse ? SpriteCount - 1 - n : n];
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    if (picture.Pixel(x, y) != key)
                        out.pixels[(size_t)(s.y + y) * 640 + (size_t)(s.x + x)] =
                            picture.Pixel(x, y);
        }
        return out;
    }
    static int Differences(const host::Image& a, const host::Image& b) {
        int n = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
            n += a.pixels[i] != b.pixels[i];
        return n;
    }
    // WinMain as the system starts the screen saver, on a 16-bit 1024x768 desktop.
    static int RunSaver() {
        host::SetDesktop(1024, 768, 16);
        host::SetCommandLine({"/s"});
        return WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    }
};

TEST_F(Scene, AFrameDrawsTheFacesInIndexOrderWithWhiteLeftOut) {
    Start(16);
    ASSERT_EQ(LoadBitmapSlot(0, "TEST1", 1), 1);
    // Piled up close together so that every one overlaps its neighbours; none moves.
    for (int i = 0; i < SpriteCount; ++i)
        Sprites[i] = Sprite{100 + 7 * (i % 16), 100 + 9 * (i / 16), 0, 1, 5};
    host::ClearJournal();
    SceneFrame();
    EXPECT_EQ(Count("IDirectDrawSurface::Blt(0, 0, 0, 0x1000400, {fill 0})"), 1);
    std::vector<std::string> blits = host::JournalWith("IDirectDrawSurface::BltFast(");
    ASSERT_EQ(blits.size(), (size_t)SpriteCount);
    EXPECT_EQ(blits[1], "IDirectDrawSurface::BltFast(107, 100, " +
                            host::ObjectName(ImageSlots[0].surface) + ", {0, 0, 32, 32}, 0x11)");
    EXPECT_EQ(host::JournalFind("IDirectDrawSurface::BltFast(") >
                  host::JournalFind("IDirectDrawSurface::Blt(0, 0"),
              true)
        << "cleared first";

    host::Image picture = SlotImage(0);
    host::Image back = BackImage();
    EXPECT_EQ(Differences(back, Composite(picture, 0xFFFF)), 0);
    EXPECT_GT(Differences(back, Composite(picture, 0xFFFF, true)), 0) << "the order shows";
    EXPECT_EQ(back.Pixel(100, 100), 0u) << "the white corner is left out";
}

TEST_F(Scene, AWholeRunFromStartToTermination) {
    // Frames fall due every 50 ms; the state is sampled between them.
    std::vector<size_t> flips;
    for (DWORD t : {75u, 125u, 175u})
        host::At(t, [&flips] {
            flips.push_back(host::JournalWith("IDirectDrawSurface::Flip(").size());
        });
    host::Image midRun, picture;
    uint32_t key = 0;
    host::At(130, [&] {
        midRun = host::ScreenImage();
        picture = host::SurfaceImage(ImageSlots[0].surface);
        key = ImageSlots[0].colorKey;
    });
    Sprite drawn[SpriteCount];
    host::At(126, [&drawn] { memcpy(drawn, Sprites, sizeof drawn); });
    // A key goes down between two frames and comes up before the fifth.
    host::At(160, [] { host::SetKey(VK_SPACE, true); });
    host::At(210, [] { host::SetKey(VK_SPACE, false); });

    EXPECT_EQ(RunSaver(), 0);

    EXPECT_EQ(flips, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(host::Time(), 300u) << "frames at 50 to 250, WM_QUIT seen at 300";
    EXPECT_TRUE(Messages().empty());
    // Start-up: the work buffer first, the picture after the display is up, frames after.
    int work = host::JournalFind("IDirectDraw::CreateSurface({flags 0x7, caps 0x840, 640x480})");
    int face = host::JournalFind("LoadImageA(");
    int firstFlip = host::JournalFind("IDirectDrawSurface::Flip(");
    EXPECT_NE(work, -1);
    EXPECT_GT(face, work);
    EXPECT_GT(firstFlip, face);
    // Five frames of 64 faces; the fifth is drawn whole before the close.
    EXPECT_EQ(Count("IDirectDrawSurface::BltFast("), 5 * SpriteCount);
    int close = host::JournalFind("WndProc(hwnd#1, 0x0010");
    int destroy = host::JournalFind("WndProc(hwnd#1, 0x0002");
    ASSERT_NE(close, -1);
    EXPECT_GT(destroy, close);
    int lastBlit = -1;
    for (int i = 0; (i = host::JournalFind("IDirectDrawSurface::BltFast(", i)) != -1; ++i)
        lastBlit = i;
    EXPECT_LT(lastBlit, close);
    EXPECT_EQ(host::JournalFind("IDirectDrawSurface::Blt(0, 0, 0, 0x1000400", destroy), -1)
        << "no frame after";

    // Mid-run the screen showed the faces at the places of the frame before, white left out.
    std::memcpy(Sprites, drawn, sizeof drawn);
    EXPECT_EQ(key, 0xFFFFu);
    EXPECT_EQ(Differences(midRun, Composite(picture, key)), 0);

    // WM_DESTROY released every slot; static termination leaves nothing alive.
    for (int i = 0; i < ImageSlotCount; ++i)
        ASSERT_EQ(ImageSlots[i].surface, nullptr) << "slot " << i;
    display_test::TerminateDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

TEST_F(Scene, WithoutThePictureTheSceneRunsOverBlackAndInputStillEndsIt) {
    host::RemoveBitmapResource("TEST1");
    bool blackEveryFrame = true;
    for (DWORD t : {75u, 125u, 175u, 225u})
        host::At(t, [&blackEveryFrame] {
            blackEveryFrame = blackEveryFrame && AllBlack(host::ScreenImage());
        });
    host::At(160, [] { host::SetKey(VK_LBUTTON, true); });
    host::At(210, [] { host::SetKey(VK_LBUTTON, false); });

    EXPECT_EQ(RunSaver(), 0);

    EXPECT_TRUE(blackEveryFrame);
    EXPECT_EQ(host::Time(), 300u);
    EXPECT_EQ(Count("IDirectDrawSurface::BltFast("), 0);
    EXPECT_EQ(Count("IDirectDrawSurface::Flip("), 5);
    const std::vector<std::string>& out = host::DebugOutput();
    EXPECT_NE(std::find(out.begin(), out.end(), Cp932(u8"BMP[TEST1]のオープンに失敗しました。\n")),
              out.end());
    EXPECT_FALSE(IsWindow(AppState.hWnd));
    display_test::TerminateDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
}

struct MouseRunCase {
    const char* name;
    std::vector<std::pair<int, int>> moves; // client positions at 60, 110, 160 ms
    DWORD end;                              // when WM_QUIT is seen
};

TEST_F(Scene, AMouseMovedOnBothAxesEndsAWholeRunAndOneAxisAloneDoesNot) {
    const MouseRunCase cases[] = {
        // The frame at 150 sees the move, closes; WM_QUIT at 200.
        {"both axes", {{100, 100}, {130, 140}}, 200},
        {"both axes by one pixel", {{100, 100}, {101, 101}}, 200},
        // A key released before the frame at 400 ends these; WM_QUIT at 450.
        {"along x alone", {{100, 100}, {130, 100}, {300, 100}}, 450},
        {"along y alone", {{100, 100}, {100, 140}, {100, 300}}, 450},
    };
    for (const MouseRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        DWORD t = 60;
        for (auto m : c.moves) {
            host::At(t, [m] {
                host::PostInput(AppState.hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(m.first, m.second));
            });
            t += 50;
        }
        host::At(310, [] { host::SetKey(VK_SPACE, true); });
        host::At(360, [] { host::SetKey(VK_SPACE, false); });

        EXPECT_EQ(RunSaver(), 0);

        EXPECT_EQ(host::Time(), c.end);
        std::vector<std::string> closes = host::JournalWith("WndProc(hwnd#1, 0x0010");
        EXPECT_EQ(closes.size(), 1u);
        EXPECT_FALSE(IsWindow(AppState.hWnd));
        EXPECT_EQ(Count("IDirectDrawSurface::Flip("), (int)(c.end / 50) - 1);
    }
}

struct TapRunCase {
    const char* name;
    std::vector<std::pair<DWORD, std::function<void()>>> events;
    DWORD end; // when WM_QUIT is seen
};

std::function<void()> Key(int vk, bool down) {
    return [vk, down] { host::PressKey(vk, down); };
}

std::function<void()> Button(int vk, bool down) {
    return [vk, down] { host::PressButton(AppState.hWnd, vk, down); };
}

TEST_F(Scene, AKeyOrButtonTappedBetweenTwoFramesEndsTheRunAtTheNextFrame) {
    // Frames at 50, 100, ...; a release seen by the frame at 200 closes, WM_QUIT at 250. Escape
    // going down at 505 ends what nothing else ended: its press closes before the frame at 550.
    const TapRunCase cases[] = {
        {"space", {{160, Key(VK_SPACE, true)}, {170, Key(VK_SPACE, false)}}, 250},
        {"A", {{160, Key('A', true)}, {161, Key('A', false)}}, 250},
        {"left Shift", {{160, Key(VK_LSHIFT, true)}, {170, Key(VK_LSHIFT, false)}}, 250},
        {"right Control", {{160, Key(VK_RCONTROL, true)}, {170, Key(VK_RCONTROL, false)}}, 250},
        {"Alt", {{160, Key(VK_LMENU, true)}, {170, Key(VK_LMENU, false)}}, 250},
        {"Alt+Enter",
         {{160, Key(VK_LMENU, true)},
          {162, Key(VK_RETURN, true)},
          {164, Key(VK_RETURN, false)},
          {166, Key(VK_LMENU, false)}},
         250},
        {"left button", {{160, Button(VK_LBUTTON, true)}, {170, Button(VK_LBUTTON, false)}}, 250},
        {"right button", {{160, Button(VK_RBUTTON, true)}, {170, Button(VK_RBUTTON, false)}}, 250},
        {"middle button", {{160, Button(VK_MBUTTON, true)}, {170, Button(VK_MBUTTON, false)}}, 250},
        {"first X button",
         {{160, Button(VK_XBUTTON1, true)}, {170, Button(VK_XBUTTON1, false)}},
         250},
        {"second X button",
         {{160, Button(VK_XBUTTON2, true)}, {170, Button(VK_XBUTTON2, false)}},
         250},
        // Down over frames: the release ends it, seen by the frame at 350.
        {"space held", {{160, Key(VK_SPACE, true)}, {310, Key(VK_SPACE, false)}}, 400},
        {"button held", {{160, Button(VK_LBUTTON, true)}, {310, Button(VK_LBUTTON, false)}}, 400},
        // Down before the window came: let go before the first poll it is not the user's
        // answer to the saver; held past it, its release ends the saver as any other.
        {"held from before, let go at once",
         {{0, Key(VK_RETURN, true)}, {20, Key(VK_RETURN, false)}},
         550},
        {"held from before, let go later",
         {{0, Key(VK_RETURN, true)}, {120, Key(VK_RETURN, false)}},
         200},
        // Tapped as another program takes the front: nothing ends the saver when it is back.
        {"tapped as the saver lost the front",
         {{160, Key(VK_SPACE, true)},
          {170, Key(VK_SPACE, false)},
          {175, [] { host::SwitchAway(); }},
          {400, [] { host::SwitchBack(); }}},
         550},
    };
    for (const TapRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const auto& e : c.events)
            if (e.first == 0)
                e.second(); // before the saver starts
            else
                host::At(e.first, e.second);
        host::At(505, Key(VK_ESCAPE, true));

        EXPECT_EQ(RunSaver(), 0);

        EXPECT_EQ(host::Time(), c.end);
        EXPECT_EQ(host::JournalWith("WndProc(hwnd#1, 0x0010").size(), 1u);
        EXPECT_FALSE(IsWindow(AppState.hWnd));
    }
}

} // namespace
} // namespace scene_test
