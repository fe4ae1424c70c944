// The presenter's comparison of each frame with the one before it: what comes back as changed,
// at every depth the program draws in, with the rows' padding ignored.
#include "platform/live/changes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using live::FrameChanges;
using live::Rect;

// A frame of the model's screen with a few padding bytes after each row.
struct Frame {
    int width, height, bpp, pitch;
    std::vector<uint8_t> bytes;
    Frame(int w, int h, int b)
        : width(w), height(h), bpp(b), pitch(w * (b / 8) + 12), bytes((size_t)pitch * h, 0) {}
    uint8_t* At(int x, int y) { return &bytes[(size_t)y * pitch + (size_t)x * (bpp / 8)]; }
    host::ScreenFrame View() const {
        host::ScreenFrame f;
        f.width = width;
        f.height = height;
        f.bpp = bpp;
        f.pitch = pitch;
        f.bits = bytes.data();
        return f;
    }
};

std::string Show(const std::vector<Rect>& rects) {
    std::string s;
    for (const Rect& r : rects)
        s += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
             "," + std::to_string(r.height) + "} ";
    return s;
}

bool Same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(FrameChanges, AFirstFrameOrANewSizeOrDepthIsAllNew) {
    struct Case {
        int width, height, bpp;
    };
    const Case cases[] = {{640, 480, 32}, {640, 480, 16}, {320, 240, 8}, {641, 480, 8},
                          {640, 479, 8},  {37, 5, 24},    {37, 5, 32}};
    FrameChanges changes;
    std::vector<Rect> changed;
    for (const Case& c : cases) {
        Frame f(c.width, c.height, c.bpp);
        EXPECT_FALSE(changes.Compare(f.View(), &changed))
            << c.width << "x" << c.height << "x" << c.bpp;
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_TRUE(Same(changed[0], Rect{0, 0, c.width, c.height})) << Show(changed);
        EXPECT_TRUE(changes.Compare(f.View(), &changed)) << "the same frame again";
        EXPECT_TRUE(changed.empty()) << Show(changed);
    }
    changes.Forget();
    Frame f(37, 5, 32);
    EXPECT_FALSE(changes.Compare(f.View(), &changed)) << "after Forget";
    // Kept somewhere else from now on: all new once more, and the frame is there.
    f.At(3, 4)[1] = 0x44;
    std::vector<uint8_t> elsewhere(200 * 5, 0xEE);
    changes.KeepIn(elsewhere.data(), 200);
    EXPECT_FALSE(changes.Compare(f.View(), &changed)) << "kept in a new place";
    ASSERT_EQ(changed.size(), 1u);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(memcmp(&elsewhere[(size_t)y * 200], f.At(0, y), 37 * 4), 0) << "row " << y;
    EXPECT_EQ(elsewhere[37 * 4], 0xEE) << "past the row";
    EXPECT_TRUE(changes.Compare(f.View(), &changed));
    EXPECT_TRUE(changed.empty()) << Show(changed);
    changes.KeepIn(nullptr, 0);
    EXPECT_FALSE(changes.Compare(f.View(), &changed)) << "back in its own copy";
    host::ScreenFrame none;
    EXPECT_FALSE(changes.Compare(none, &changed)) << "no pixels";
    EXPECT_TRUE(changed.empty());
}

// One byte of one pixel changes: that pixel's column, all of its band's rows, comes back.
TEST(FrameChanges, AChangedByteIsItsPixelsColumnInItsBand) {
    struct Case {
        int width, height, bpp, x, y;
    };
    const Case cases[] = {
        {640, 480, 32, 0, 0},   {640, 480, 32, 639, 479}, {640, 480, 32, 15, 7},
        {640, 480, 32, 16, 7},  {640, 480, 16, 31, 200},  {640, 480, 16, 32, 201},
        {320, 240, 8, 63, 239}, {320, 240, 8, 64, 1},     {37, 5, 8, 36, 4}, // a row of 37 bytes
        {37, 5, 16, 36, 3},     {37, 5, 32, 20, 4},       {37, 5, 24, 21, 2},
        {100, 9, 24, 99, 8},    {100, 9, 24, 42, 0},
    };
    for (const Case& c : cases)
        for (int byte = 0; byte < c.bpp / 8; ++byte) {
            for (int band : {1, 2, 3}) {
                FrameChanges changes;
                changes.SetGrid(band, 8);
                Frame f(c.width, c.height, c.bpp);
                std::vector<Rect> changed;
                changes.Compare(f.View(), &changed);
                f.At(c.x, c.y)[byte] = 0x5A;
                const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                         "x" + std::to_string(c.bpp) + " pixel " +
                                         std::to_string(c.x) + "," + std::to_string(c.y) +
                                         " byte " + std::to_string(byte) + " bands of " +
                                         std::to_string(band);
                ASSERT_TRUE(changes.Compare(f.View(), &changed)) << what;
                const int top = c.y / band * band;
                const Rect want{c.x, top, 1, std::min(band, c.height - top)};
                ASSERT_EQ(changed.size(), 1u) << what << ": " << Show(changed);
                EXPECT_TRUE(Same(changed[0], want)) << what << ": " << Show(changed);
                // The copy kept is the new frame.
                EXPECT_TRUE(changes.Compare(f.View(), &changed)) << what;
                EXPECT_TRUE(changed.empty()) << what << ", again: " << Show(changed);
            }
        }
}

TEST(FrameChanges, PaddingAfterTheRowsIsNotPicture) {
    FrameChanges changes;
    Frame f(37, 5, 32);
    std::vector<Rect> changed;
    changes.Compare(f.View(), &changed);
    for (int y = 0; y < f.height; ++y)
        memset(&f.bytes[(size_t)y * f.pitch + 37 * 4], 0xFF, 12);
    EXPECT_TRUE(changes.Compare(f.View(), &changed));
    EXPECT_TRUE(changed.empty()) << Show(changed);
}

// Two changed pixels in a row: one rectangle when fewer unchanged columns than the gap lie
// between them, two otherwise; rows of different bands are never joined.
TEST(FrameChanges, ChangesCloserThanTheGapAreJoined) {
    struct Case {
        int gap, x0, y0, x1, y1;
        std::vector<Rect> want;
    };
    const std::vector<Case> cases = {
        {8, 10, 4, 18, 4, {{10, 4, 9, 2}}},                // 7 columns between
        {8, 10, 4, 19, 5, {{10, 4, 1, 2}, {19, 4, 1, 2}}}, // 8 columns between
        {0, 10, 4, 11, 4, {{10, 4, 2, 2}}},                // side by side
        {0, 10, 4, 12, 4, {{10, 4, 1, 2}, {12, 4, 1, 2}}},
        {8, 10, 3, 12, 4, {{10, 2, 1, 2}, {12, 4, 1, 2}}}, // bands 2..3 and 4..5
        {64, 0, 7, 64, 6, {{0, 6, 65, 2}}},                // 63 columns between
        {64, 0, 0, 127, 1, {{0, 0, 1, 2}, {127, 0, 1, 2}}},
    };
    for (const Case& c : cases)
        for (int bpp : {8, 16, 32}) {
            FrameChanges changes;
            changes.SetGrid(2, c.gap);
            Frame f(128, 8, bpp);
            std::vector<Rect> changed;
            changes.Compare(f.View(), &changed);
            f.At(c.x0, c.y0)[0] = 1;
            f.At(c.x1, c.y1)[0] = 1;
            changes.Compare(f.View(), &changed);
            bool same = changed.size() == c.want.size();
            for (size_t i = 0; same && i < changed.size(); ++i)
                same = Same(changed[i], c.want[i]);
            EXPECT_TRUE(same) << "gap " << c.gap << ", pixels " << c.x0 << "," << c.y0 << " and "
                              << c.x1 << "," << c.y1 << " at " << bpp << " bits: expected "
                              << Show(c.want) << "saw " << Show(changed);
        }
}

// Sprites moved over a black frame, as the saver's faces are, frame after frame: every changed
// pixel lies in one rectangle, nothing outside them changed, each rectangle starts and ends on
// a changed column of its band, and the rectangles are y-x banded.
// The same again with each frame saying where its sprites were drawn (as the model does): the
// comparison, made only there, finds exactly the same rectangles.
TEST(FrameChanges, MovingSpritesAreCoveredTightlyInBands) {
    for (int bpp : {8, 16, 24, 32}) {
        const int band = 2, gap = 8;
        // `kept` keeps the frame before in pixels of the caller's, as a window's image shows
        // it: rows longer than the frame's, the first at an odd place.
        FrameChanges changes, told, kept;
        changes.SetGrid(band, gap);
        told.SetGrid(band, gap);
        kept.SetGrid(band, gap);
        Frame before(200, 150, bpp), now(200, 150, bpp);
        const size_t keptPitch = (size_t)now.width * (bpp / 8) + 36;
        std::vector<uint8_t> image(keptPitch * now.height + 8, 0x5A);
        kept.KeepIn(image.data() + 4, keptPitch);
        std::vector<Rect> changed, toldChanged, keptChanged;
        std::vector<RECT> drawn;
        changes.Compare(now.View(), &changed);
        host::ScreenFrame view = now.View();
        view.drawnKnown = true;
        told.Compare(view, &toldChanged);
        kept.Compare(view, &keptChanged);
        uint32_t seed = 12345;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return (int)((seed >> 16) % (uint32_t)n);
        };
        struct Sprite {
            int x, y;
        };
        std::vector<Sprite> sprites;
        for (int i = 0; i < 12; ++i)
            sprites.push_back({next(180), next(130)});
        for (int frame = 0; frame < 20; ++frame) {
            before = now;
            std::fill(now.bytes.begin(), now.bytes.end(), 0);
            drawn.clear();
            for (Sprite& s : sprites) {
                s.x = std::max(0, std::min(180, s.x + next(7) - 3));
                s.y = std::max(0, std::min(130, s.y + next(7) - 3));
                drawn.push_back(RECT{s.x, s.y, s.x + 20, s.y + 20});
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 20; ++x)
                        if ((x - 10) * (x - 10) + (y - 10) * (y - 10) < 90 && (x + y) % 5)
                            memset(now.At(s.x + x, s.y + y), 0x30 + (x ^ y), (size_t)bpp / 8);
            }
            ASSERT_TRUE(changes.Compare(now.View(), &changed));
            const std::string what = std::to_string(bpp) + " bits, frame " + std::to_string(frame);
            view = now.View();
            view.drawnKnown = true;
            view.drawn = drawn.data();
            view.drawnCount = drawn.size();
            ASSERT_TRUE(told.Compare(view, &toldChanged));
            EXPECT_EQ(Show(toldChanged), Show(changed)) << what << ", told what was drawn";
            ASSERT_TRUE(kept.Compare(view, &keptChanged));
            EXPECT_EQ(Show(keptChanged), Show(changed)) << what << ", kept in the caller's pixels";
            for (int y = 0; y < now.height; ++y)
                ASSERT_EQ(memcmp(&image[4 + (size_t)y * keptPitch], now.At(0, y),
                                 (size_t)now.width * (bpp / 8)),
                          0)
                    << what << ": the caller's row " << y << " is not the frame's";
            auto differs = [&](int x, int y) {
                return memcmp(before.At(x, y), now.At(x, y), (size_t)bpp / 8) != 0;
            };
            std::vector<int> cover((size_t)now.width * now.height, 0);
            for (size_t i = 0; i < changed.size(); ++i) {
                const Rect& r = changed[i];
                ASSERT_TRUE(r.x >= 0 && r.width > 0 && r.x + r.width <= now.width) << what;
                ASSERT_EQ(r.y % band, 0) << what;
                ASSERT_EQ(r.height, std::min(band, now.height - r.y)) << what;
                if (i > 0 && changed[i - 1].y == r.y) {
                    EXPECT_GE(r.x - (changed[i - 1].x + changed[i - 1].width), gap) << what;
                } else if (i > 0) {
                    EXPECT_GT(r.y, changed[i - 1].y) << what;
                }
                bool first = false, last = false;
                for (int y = r.y; y < r.y + r.height; ++y) {
                    first = first || differs(r.x, y);
                    last = last || differs(r.x + r.width - 1, y);
                    for (int x = r.x; x < r.x + r.width; ++x)
                        ++cover[(size_t)y * now.width + x];
                }
                EXPECT_TRUE(first && last) << what << ": " << Show({r}) << "is not tight";
            }
            int missed = 0, twice = 0;
            for (int y = 0; y < now.height; ++y)
                for (int x = 0; x < now.width; ++x) {
                    missed += differs(x, y) && !cover[(size_t)y * now.width + x];
                    twice += cover[(size_t)y * now.width + x] > 1;
                }
            EXPECT_EQ(missed, 0) << what;
            EXPECT_EQ(twice, 0) << what;
        }
    }
}

// What was drawn is used only when both frames say so over the same background: otherwise
// everything is compared. A change outside both frames' drawn parts is a frame that lied, and
// shows which comparison was made.
TEST(FrameChanges, WhatWasDrawnIsUsedOnlyWhenBothFramesTellItOverOneBackground) {
    struct Case {
        const char* what;
        bool beforeKnown, nowKnown;
        uint32_t beforeBackground, nowBackground;
        bool lookedEverywhere;
    };
    const Case cases[] = {
        {"both told, one background", true, true, 0, 0, false},
        {"the frame before not told", false, true, 0, 0, true},
        {"this frame not told", true, false, 0, 0, true},
        {"another background", true, true, 0, 0x10, true},
    };
    const RECT sprite = {40, 10, 60, 30};
    for (const Case& c : cases)
        for (int bpp : {8, 16, 24, 32}) {
            FrameChanges changes;
            changes.SetGrid(2, 8);
            Frame f(128, 40, bpp);
            std::vector<Rect> changed;
            host::ScreenFrame view = f.View();
            view.drawnKnown = c.beforeKnown;
            view.background = c.beforeBackground;
            view.drawn = &sprite;
            view.drawnCount = 1;
            changes.Compare(view, &changed);
            f.At(50, 20)[0] = 7;  // inside the sprite
            f.At(100, 35)[0] = 9; // outside it
            view = f.View();
            view.drawnKnown = c.nowKnown;
            view.background = c.nowBackground;
            view.drawn = &sprite;
            view.drawnCount = 1;
            ASSERT_TRUE(changes.Compare(view, &changed));
            const std::string want =
                c.lookedEverywhere ? "{50,20,1,2} {100,34,1,2} " : "{50,20,1,2} ";
            EXPECT_EQ(Show(changed), want) << c.what << " at " << bpp << " bits";
        }
}

} // namespace
