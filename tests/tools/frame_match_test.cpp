// Finding a frame in a screenshot: the colour tolerance, counting with a limit, and the search
// for where the saver's screen lies in a larger shot.
#include "tools/frame_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RgbImage Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    RgbImage im;
    im.width = w;
    im.height = h;
    for (int i = 0; i < w * h; ++i)
        im.rgb.insert(im.rgb.end(), {r, g, b});
    return im;
}

void Put(RgbImage& im, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &im.rgb[((size_t)y * im.width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

void Block(RgbImage& im, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            Put(im, x, y, r, g, b);
}

// A small stand-in for a saver frame: black with a few coloured, patterned "faces"; `step`
// moves every other face sideways, as the next frames would.
RgbImage Frame(int step) {
    RgbImage f = Solid(64, 48, 0, 0, 0);
    const int places[][2] = {{3, 4}, {30, 9}, {12, 28}, {44, 30}};
    for (int i = 0; i < 4; ++i) {
        int x = places[i][0] + (i % 2 ? step : 0), y = places[i][1];
        Block(f, x, y, 12, 12, 255, 216, 32);
        Block(f, x + 3, y + 3, 2, 2, 32, 16, 0);
        Block(f, x + 7, y + 3, 2, 2, 32, 16, 0);
        Block(f, x + 3, y + 8, 6, 1, 144, 0, 0);
    }
    return f;
}

// `frame` pasted into `shot` at (x, y).
void Paste(RgbImage& shot, const RgbImage& frame, int x, int y) {
    for (int fy = 0; fy < frame.height; ++fy)
        for (int fx = 0; fx < frame.width; ++fx) {
            const uint8_t* p = &frame.rgb[((size_t)fy * frame.width + fx) * 3];
            Put(shot, x + fx, y + fy, p[0], p[1], p[2]);
        }
}

} // namespace

TEST(FrameMatch, ColoursWithinTheToleranceAreTheSameOnEveryChannel) {
    const uint8_t white565[3] = {248, 252, 248}; // 0xFFFF widened by shifting
    struct Case {
        uint8_t other[3];
        int tolerance;
        bool same;
    };
    const Case cases[] = {
        {{255, 255, 255}, 8, true},  {{255, 255, 255}, 6, false}, {{240, 252, 248}, 8, true},
        {{239, 252, 248}, 8, false}, {{248, 243, 248}, 8, false}, {{248, 252, 239}, 8, false},
        {{248, 252, 248}, 0, true},  {{249, 252, 248}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (int)c.other[0] << "," << (int)c.other[1] << ","
                                          << (int)c.other[2] << " tolerance " << c.tolerance);
        EXPECT_EQ(SameColor(white565, c.other, c.tolerance), c.same);
        EXPECT_EQ(SameColor(c.other, white565, c.tolerance), c.same);
    }
}

TEST(FrameMatch, CountingAtAPlacementStopsJustPastTheLimit) {
    RgbImage frame = Frame(0);
    RgbImage shot = Solid(100, 80, 0, 0, 100);
    Paste(shot, frame, 10, 20);
    for (int i = 0; i < 30; ++i)
        Put(shot, 10 + i, 20 + 47, 200, 200, 200); // 30 pixels spoilt
    EXPECT_EQ(CountDiffering(shot, 10, 20, frame, 8, 1000), 30);
    EXPECT_EQ(CountDiffering(shot, 10, 20, frame, 8, 30), 30);
    EXPECT_EQ(CountDiffering(shot, 10, 20, frame, 8, 12), 13) << "stops at limit + 1";
    EXPECT_GT(CountDiffering(shot, 11, 20, frame, 8, 1000), 100) << "one pixel off";
}

TEST(FrameMatch, SearchFindsTheScreenInsideALargerShot) {
    const RgbImage frame = Frame(0);
    struct Case {
        const char* what;
        int x, y;
        uint8_t desktop[3];
    };
    const Case cases[] = {
        {"top-left corner", 0, 0, {0, 0, 0}},
        {"bottom-right corner", 96, 72, {0, 0, 0}},
        {"inside a coloured desktop", 37, 21, {58, 110, 165}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbImage shot = Solid(160, 120, c.desktop[0], c.desktop[1], c.desktop[2]);
        Paste(shot, frame, c.x, c.y);
        FramePlacement p = SearchFrame(shot, frame, 8, 64 * 48);
        ASSERT_TRUE(p.found);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.differing, 0);
    }
}

TEST(FrameMatch, SearchToleratesRoundingAndASmallCoveredPatch) {
    const RgbImage frame = Frame(0);
    RgbImage shown = frame;
    for (uint8_t& v : shown.rgb)
        v = (uint8_t)(v < 250 ? v + 5 : 255); // brighter widening
    RgbImage shot = Solid(120, 90, 0, 0, 0);
    Paste(shot, shown, 40, 30);
    Block(shot, 40 + 30, 30 + 9, 6, 8, 255, 255, 255); // a cursor over one face
    FramePlacement p = SearchFrame(shot, frame, 8, 64 * 48);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 30);
    EXPECT_EQ(p.differing, 6 * 8);
}

TEST(FrameMatch, SearchFindsNothingWhereTheShotShowsSomethingElse) {
    const RgbImage frame = Frame(0);
    struct Case {
        const char* what;
        RgbImage shot;
        long limit;
    };
    RgbImage otherFrame = Solid(120, 90, 0, 0, 0);
    Paste(otherFrame, Frame(-3), 20, 20); // some faces have moved on
    RgbImage blank = Solid(120, 90, 0, 0, 0);
    const Case cases[] = {
        {"a later frame, strict limit", otherFrame, 50},
        {"an empty black desktop", blank, 50},
        {"a shot smaller than the frame", Solid(63, 48, 0, 0, 0), 64 * 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePlacement p = SearchFrame(c.shot, frame, 8, c.limit);
        EXPECT_FALSE(p.found) << "at " << p.x << "," << p.y << " with " << p.differing;
    }
}

TEST(FrameMatch, AnAllBackgroundFrameIsFoundOnAPlainArea) {
    const RgbImage frame = Solid(64, 48, 0, 0, 0);
    RgbImage shot = Solid(100, 80, 90, 90, 90);
    Block(shot, 20, 16, 64, 48, 0, 0, 0);
    FramePlacement p = SearchFrame(shot, frame, 8, 64 * 48);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 16);
    EXPECT_EQ(p.differing, 0);
}

namespace {

// The hack's picture worked out by hand: a 2x2 frame (red, green / blue, white) into windows
// that scale it up, keep its aspect with a bar, and shrink it.
TEST(FitFrame, ScalesKeepingTheAspectCentredOnBlack) {
    RgbImage f = Solid(2, 2, 0, 0, 0);
    Put(f, 0, 0, 255, 0, 0);
    Put(f, 1, 0, 0, 255, 0);
    Put(f, 0, 1, 0, 0, 255);
    Put(f, 1, 1, 255, 255, 255);
    auto rows = [](const RgbImage& im) {
        std::vector<std::string> out;
        for (int y = 0; y < im.height; ++y) {
            std::string row;
            for (int x = 0; x < im.width; ++x) {
                const uint8_t* p = &im.rgb[((size_t)y * im.width + x) * 3];
                row += p[0] && p[1] ? 'W' : p[0] ? 'R' : p[1] ? 'G' : p[2] ? 'B' : '.';
            }
            out.push_back(row);
        }
        return out;
    };
    EXPECT_EQ(rows(FitFrame(f, 4, 4)), (std::vector<std::string>{"RRGG", "RRGG", "BBWW", "BBWW"}));
    // 3 of 5 columns: the picture 3x3 at x 1, one black column either side.
    EXPECT_EQ(rows(FitFrame(f, 5, 3)), (std::vector<std::string>{".RRG.", ".RRG.", ".BBW."}));
    // Bars either side; with an odd margin the spare column goes to the right.
    EXPECT_EQ(rows(FitFrame(f, 4, 2)), (std::vector<std::string>{".RG.", ".BW."}));
    EXPECT_EQ(rows(FitFrame(f, 5, 2)), (std::vector<std::string>{".RG..", ".BW.."}));
    EXPECT_EQ(rows(FitFrame(f, 1, 1)), (std::vector<std::string>{"R"}));
}

} // namespace
