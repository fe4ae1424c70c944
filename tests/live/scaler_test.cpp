// The hack's picture in its window: where the frame lands at the sizes that matter, and its
// pixels converted to each kind of window pixel.
#include "platform/live/scaler.h"
#include "tools/frame_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using live::FrameScaler;
using live::PixelFormat;
using live::Placement;

struct PlaceCase {
    int fw, fh, ww, wh;
    Placement want;
};

TEST(PlaceFrame, KeepsTheAspectCentredWithTheOddPixelToTheRightOrBelow) {
    const PlaceCase cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {640, 480, 1280, 960, {0, 0, 1280, 960}},
        {640, 480, 300, 225, {0, 0, 300, 225}},       // a settings preview
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}}, // a common screen, bars left and right
        {640, 480, 1280, 1024, {0, 32, 1280, 960}},   // bars above and below
        {640, 480, 641, 480, {0, 0, 640, 480}},       // the odd column on the right
        {640, 480, 640, 483, {0, 1, 640, 480}},
        {320, 240, 1024, 768, {0, 0, 1024, 768}}, // Mode X
        {640, 480, 1, 1, {0, 0, 1, 0}},           // too small for a row: nothing drawn
    };
    for (const PlaceCase& c : cases) {
        Placement p = live::PlaceFrame(c.fw, c.fh, c.ww, c.wh);
        EXPECT_EQ(p.x, c.want.x) << c.ww << "x" << c.wh;
        EXPECT_EQ(p.y, c.want.y) << c.ww << "x" << c.wh;
        EXPECT_EQ(p.width, c.want.width) << c.ww << "x" << c.wh;
        EXPECT_EQ(p.height, c.want.height) << c.ww << "x" << c.wh;
    }
}

// A small 32-bit frame with a different colour in every pixel.
struct Frame32 {
    int w, h;
    std::vector<uint32_t> px;
    Frame32(int width, int height) : w(width), h(height), px((size_t)width * height) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[(size_t)y * w + x] =
                    (uint32_t)(((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 |
                               ((x * 7 + y * 11) & 0xFF));
    }
    host::ScreenFrame View() const {
        host::ScreenFrame f;
        f.width = w;
        f.height = h;
        f.bpp = 32;
        f.pitch = w * 4;
        f.bits = reinterpret_cast<const uint8_t*>(px.data());
        return f;
    }
    RgbImage Rgb() const {
        RgbImage r;
        r.width = w;
        r.height = h;
        for (uint32_t v : px) {
            r.rgb.push_back((uint8_t)(v >> 16));
            r.rgb.push_back((uint8_t)(v >> 8));
            r.rgb.push_back((uint8_t)v);
        }
        return r;
    }
};

// The scaler's drawing into an X8R8G8B8 window agrees with the matcher's own statement of the
// rule, at window sizes that scale down, up, unevenly and with bars.
TEST(FrameScaler, DrawsWhatTheFittingRuleSays) {
    Frame32 frame(40, 30);
    for (auto [ww, wh] : {std::pair{40, 30}, {80, 60}, {19, 14}, {97, 30}, {40, 71}, {123, 91}}) {
        FrameScaler s;
        ASSERT_TRUE(s.Prepare(frame.w, frame.h, 32, ww, wh, PixelFormat{}));
        std::vector<uint32_t> image((size_t)ww * wh, 0);
        s.Draw(frame.View(), reinterpret_cast<uint8_t*>(image.data()), ww * 4);
        RgbImage want = FitFrame(frame.Rgb(), ww, wh);
        int differing = 0;
        for (size_t i = 0; i < image.size(); ++i) {
            uint32_t w = (uint32_t)want.rgb[i * 3] << 16 | (uint32_t)want.rgb[i * 3 + 1] << 8 |
                         want.rgb[i * 3 + 2];
            differing += (image[i] & 0xFFFFFF) != w;
        }
        EXPECT_EQ(differing, 0) << ww << "x" << wh;
    }
}

TEST(FrameScaler, PreparesOnlyWhenSomethingChanged) {
    FrameScaler s;
    EXPECT_TRUE(s.Prepare(640, 480, 16, 800, 600, PixelFormat{}));
    EXPECT_FALSE(s.Prepare(640, 480, 16, 800, 600, PixelFormat{}));
    EXPECT_TRUE(s.Prepare(640, 480, 16, 801, 600, PixelFormat{}));
    EXPECT_TRUE(s.Prepare(640, 480, 32, 801, 600, PixelFormat{}));
}

// One 565 pixel of each channel at full strength, into each kind of window pixel.
struct ConvertCase {
    const char* what;
    PixelFormat format;
    uint32_t red, green, blue, white; // the window pixels expected
};

TEST(FrameScaler, ConvertsSixteenBitPixelsAsTheModelShowsThem) {
    const ConvertCase cases[] = {
        {"565 window", {2, 0xF800, 0x07E0, 0x001F}, 0xF800, 0x07E0, 0x001F, 0xFFFF},
        {"555 window", {2, 0x7C00, 0x03E0, 0x001F}, 0x7C00, 0x03C0 | 0x0020, 0x001F, 0x7FFF},
        {"24-bit window, 4 bytes",
         {4, 0xFF0000, 0x00FF00, 0x0000FF},
         0xF80000,
         0x00FC00,
         0x0000F8,
         0xF8FCF8},
        {"24-bit window, 3 bytes",
         {3, 0xFF0000, 0x00FF00, 0x0000FF},
         0xF80000,
         0x00FC00,
         0x0000F8,
         0xF8FCF8},
        {"BGR window", {4, 0x0000FF, 0x00FF00, 0xFF0000}, 0x0000F8, 0x00FC00, 0xF80000, 0xF8FCF8},
    };
    const uint16_t frame[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    host::ScreenFrame f;
    f.width = 4;
    f.height = 1;
    f.bpp = 16;
    f.pitch = 8;
    f.bits = reinterpret_cast<const uint8_t*>(frame);
    for (const ConvertCase& c : cases) {
        FrameScaler s;
        s.Prepare(4, 1, 16, 4, 1, c.format);
        uint8_t image[16] = {};
        s.Draw(f, image, 16);
        uint32_t want[4] = {c.red, c.green, c.blue, c.white};
        for (int i = 0; i < 4; ++i) {
            uint32_t got = 0;
            memcpy(&got, image + i * c.format.bytes, (size_t)c.format.bytes);
            EXPECT_EQ(got, want[i]) << c.what << ", pixel " << i;
        }
    }
}

TEST(FrameScaler, EightBitFramesTakeThePixelsChosenForThePalette) {
    const uint8_t frame[3] = {0, 7, 255};
    host::ScreenFrame f;
    f.width = 3;
    f.height = 1;
    f.bpp = 8;
    f.pitch = 4;
    f.bits = frame;
    uint32_t pixels[256];
    for (int i = 0; i < 256; ++i)
        pixels[i] = (uint32_t)(255 - i);
    FrameScaler s;
    s.Prepare(3, 1, 8, 6, 2, PixelFormat{1, 0, 0, 0});
    s.SetIndexPixels(pixels);
    uint8_t image[12] = {};
    s.Draw(f, image, 6);
    const uint8_t want[12] = {255, 255, 248, 248, 0, 0, 255, 255, 248, 248, 0, 0};
    EXPECT_EQ(memcmp(image, want, sizeof want), 0);
}

TEST(FrameScaler, WindowPositionsMapBackIntoTheFrame) {
    FrameScaler s;
    s.Prepare(640, 480, 32, 1920, 1080, PixelFormat{}); // the picture at 240..1680
    int x = -1, y = -1;
    s.ToFrame(240, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    s.ToFrame(1679, 1079, &x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    s.ToFrame(960, 540, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    s.ToFrame(10, 5000, &x, &y); // on the bars and beyond: held at the frame's edges
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 479);
}

} // namespace
