// Sprite motion and scattering.
#include "scene/scene.h"
#include "tests/support/fixture.h"

#include <vector>

namespace {

// Checks how a sprite moves in one frame and over several, and where scattering first puts the
// sprites. Each table row is copied, moved once by MoveSprite and compared field by field, while
// the sequence tests carry one sprite through repeated calls. The scatter test steps a second
// generator alongside the results of ScatterSprites in the global Sprites.
struct MotionCase {
    const char* name;
    Sprite before;
    Sprite after;
};

class SpriteMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(SpriteMotion, OneFrame) {
    const MotionCase& c = GetParam();
    Sprite s = c.before;
    MoveSprite(s);
    EXPECT_EQ(s.x, c.after.x);
    EXPECT_EQ(s.y, c.after.y);
    EXPECT_EQ(s.dx, c.after.dx);
    EXPECT_EQ(s.dy, c.after.dy);
    EXPECT_EQ(s.restFrames, c.after.restFrames);
}

// {x, y, dx, dy, restFrames}
INSTANTIATE_TEST_SUITE_P(
    Rules, SpriteMotion,
    ::testing::Values(
        MotionCase{"RightWall", {574, 100, 4, 1, 0}, {576, 101, -4, 1, 0}},
        MotionCase{"LeftWall", {2, 100, -4, 1, 0}, {0, 101, 4, 1, 0}},
        MotionCase{"OnTheRightWall", {576, 100, 0, 1, 0}, {576, 101, 0, 1, 0}},
        MotionCase{"StillSideways", {300, 100, 0, 2, 0}, {300, 102, 0, 2, 0}},
        MotionCase{"RisesTwelveTimesFaster", {300, 200, 1, -2, 0}, {301, 176, 1, -2, 0}},
        MotionCase{"PassesTheTop", {300, 10, 1, -1, 0}, {301, 0, 1, 1, 8}},
        MotionCase{"RestsAtTheTop", {300, 0, -3, 1, 5}, {297, 0, -3, 1, 4}},
        MotionCase{"LastRestFrame", {300, 0, 2, 1, 1}, {302, 0, 2, 1, 0}},
        MotionCase{"ReachesTheBottom", {300, 415, 0, 1, 0}, {300, 416, 0, 1, 0}},
        MotionCase{"TurnsAtTheBottom", {300, 416, 0, 1, 0}, {300, 415, 0, -1, 0}},
        MotionCase{"TurnsAtTheBottomFast", {300, 415, 0, 2, 0}, {300, 415, 0, -2, 0}}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

TEST(SpriteMotionSequence, RestsEightFramesAtTheTopThenSinks) {
    Sprite s{300, 10, 2, -1, 0};
    MoveSprite(s);
    ASSERT_EQ(s.y, 0);
    for (int frame = 1; frame <= 8; ++frame) {
        MoveSprite(s);
        EXPECT_EQ(s.y, 0) << "frame " << frame;
        // The move that reached the top already shifted x once, hence frame + 1: 304 on the first
        // resting frame, 318 on the eighth.
        EXPECT_EQ(s.x, 300 + 2 * (frame + 1)) << "frame " << frame;
    }
    MoveSprite(s);
    EXPECT_EQ(s.y, 1);
}

TEST(SpriteMotionSequence, BottomTurnThenRise) {
    Sprite s{300, 415, 0, 1, 0};
    MoveSprite(s);
    EXPECT_EQ(s.y, 416);
    // Landing on 416 does not turn the sprite; the step to 417 does, leaving it at 415. The next
    // rise takes 12 * 1, giving 403.
    MoveSprite(s);
    EXPECT_EQ(s.y, 415);
    EXPECT_EQ(s.dy, -1);
    MoveSprite(s);
    EXPECT_EQ(s.y, 403);
}

// The Windows C runtime's generator, written out here on its own so the expected start
// positions do not come from the code under test.
struct MsvcRand {
    uint32_t state = 1;
    int Next() {
        state = state * 214013u + 2531011u;
        // Keeps bits 16 to 30, so 0 to 32767. The first state, 2745024, gives 41.
        return (int)((state >> 16) & 0x7FFF);
    }
    int UpTo(uint32_t n) { return (int)(((uint32_t)Next() * (n + 1)) / 32767u); }
};

class Scatter : public HostTest {};

TEST_F(Scatter, FollowsTheRuntimeSequence) {
    ScatterSprites();
    MsvcRand r;
    for (int i = 0; i < SpriteCount; ++i) {
        // Declarators are evaluated left to right, so the draws are taken as x, y, dx; reordering
        // them breaks the match.
        int x = r.UpTo(576), y = r.UpTo(416), dx = r.UpTo(8) - 4, v;
        // A 2 would make dy zero, so it is drawn again. Each rejected draw still advances the
        // generator and shifts all later values.
        do
            v = r.UpTo(4);
        while (v == 2);
        EXPECT_EQ(Sprites[i].x, x) << "sprite " << i;
        EXPECT_EQ(Sprites[i].y, y) << "sprite " << i;
        EXPECT_EQ(Sprites[i].dx, dx) << "sprite " << i;
        EXPECT_EQ(Sprites[i].dy, v - 2) << "sprite " << i;
        EXPECT_EQ(Sprites[i].restFrames, 0) << "sprite " << i;
        EXPECT_NE(Sprites[i].dy, 0) << "sprite " << i;
    }
    // Literal values also check MsvcRand itself: draws 41, 18467, 6334 and 26500 scale to 0, 235,
    // 1 and 4, the last two becoming -3 and 2.
    EXPECT_EQ(Sprites[0].x, 0);
    EXPECT_EQ(Sprites[0].y, 235);
    EXPECT_EQ(Sprites[0].dx, -3);
    EXPECT_EQ(Sprites[0].dy, 2);
}

} // namespace
