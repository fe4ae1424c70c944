// The screen saver proper: 64 faces bouncing over a black screen.
#pragma once

struct Sprite {
    int x;
    int y;
    int dx;
    int dy; // > 0: down by dy a frame; < 0: up by 12 * -dy a frame
    int restFrames;
};

constexpr int SpriteCount = 64;
constexpr int PlayRight = 576;  // 640 - 64
constexpr int PlayBottom = 416; // 480 - 64

extern Sprite Sprites[SpriteCount];

void InitScene();
void ScatterSprites();
int SceneFrame();

// One frame of one sprite's motion (walls, the rise and the rest at the top).
void MoveSprite(Sprite& s);
