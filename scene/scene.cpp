// The bouncing faces: load the picture, scatter the sprites, move and draw them each frame,
// and end on the first key or mouse-button release or mouse movement.
#include "scene/scene.h"

#include "app/framework.h"
#include "display/cddraw.h"
#include "images/images.h"
#include "input/input.h"

Sprite Sprites[SpriteCount];

namespace {
constexpr WORD FaceSlot = 0;
constexpr int RiseFactor = 12;
constexpr int TopRestFrames = 8;
} // namespace

void InitScene() {
    LoadBitmapSlot(FaceSlot, "TEST1", 1);
    ScatterSprites();
}

void ScatterSprites() {
    for (Sprite& s : Sprites) {
        s.x = RandomUpTo(PlayRight);
        s.y = RandomUpTo(PlayBottom);
        s.dx = RandomUpTo(8) - 4;
        int v;
        do {
            v = RandomUpTo(4);
        } while (v == 2);
        s.dy = v - 2;
    }
}

void MoveSprite(Sprite& s) {
    s.x += s.dx;
    if (s.x < 0) {
        s.dx = -s.dx;
        s.x = 0;
    }
    if (s.x > PlayRight) {
        s.dx = -s.dx;
        s.x = PlayRight;
    }
    if (s.restFrames > 0) {
        --s.restFrames;
        return;
    }
    s.y += s.dy >= 0 ? s.dy : RiseFactor * s.dy;
    if (s.y < 0) {
        s.dy = -s.dy;
        s.y = 0;
        s.restFrames = TopRestFrames;
    }
    if (s.y > PlayBottom) {
        s.dy = -s.dy;
        s.y = PlayBottom - 1; // 415, not 416: the turn leaves it a pixel above the edge
    }
}

int SceneFrame() {
    g_DDraw.ClearBackBuffer(0);
    for (Sprite& s : Sprites) {
        MoveSprite(s);
        BlitSlot(s.x, s.y, FaceSlot, 0, 0, -1, -1);
    }
    if (AnyKeyReleased(1)) RequestClose();
    return 1;
}
