// The hack's picture in its window: where the frame lands at the sizes that matter, its pixels
// converted to each kind of window pixel, and the window area that shows a changed part of the
// frame, drawn alone; and the transform that lets the X server enlarge it the same way.
#include "platform/live/changes.h"
#include "platform/live/scaler.h"
#include "tools/frame_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using live::FrameScaler;
using live::PixelFormat;
using live::Rect;

struct PlaceCase {
    int fw, fh, ww, wh;
    Rect want;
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
        Rect p = live::PlaceFrame(c.fw, c.fh, c.ww, c.wh);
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

// The window sizes the picture meets: its own, twice it, a common screen with bars left and
// right, a 4K one, bars above and below, an odd size, a settings preview; Mode X scaled up.
struct Geometry {
    int fw, fh, ww, wh;
};
const Geometry kGeometries[] = {
    {640, 480, 640, 480},   {640, 480, 1280, 960},  {640, 480, 1920, 1080}, {640, 480, 3840, 2160},
    {640, 480, 1280, 1024}, {640, 480, 1000, 700},  {640, 480, 641, 483},   {640, 480, 300, 225},
    {320, 240, 1024, 768},  {320, 240, 1920, 1080},
};

// The window positions along one axis that show frame positions [first, end): those inside the
// placement whose frame position, rounded down, lies there.
std::vector<int> Showing(int first, int end, int frame, int at, int placed, int window) {
    std::vector<int> out;
    for (int w = 0; w < window; ++w)
        if (w >= at && w < at + placed) {
            long long f = (long long)(w - at) * frame / placed;
            if (f >= first && f < end) out.push_back(w);
        }
    return out;
}

std::vector<int> Span(int from, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from + i);
    return out;
}

// Every window pixel whose frame pixel lies in the part, and no other: the rule is separable,
// so each axis is checked across the whole window.
TEST(FrameScaler, TheAreaShowingAPartIsExactlyThePixelsThatShowIt) {
    for (const Geometry& g : kGeometries) {
        FrameScaler s;
        s.Prepare(g.fw, g.fh, 32, g.ww, g.wh, PixelFormat{});
        const Rect p = s.Where();
        const Rect parts[] = {
            {0, 0, 1, 1},          {g.fw - 1, g.fh - 1, 1, 1}, {1, 2, 1, 1},
            {2, 1, 3, 2},          {0, 0, g.fw, g.fh},         {13, 7, 50, 33},
            {g.fw / 2, 100, 9, 1}, {-5, -5, 10, 10},           {g.fw - 3, g.fh - 3, 10, 10},
            {5, 5, 0, 4},
        };
        for (const Rect& part : parts) {
            const Rect r = s.ToWindow(part);
            std::vector<int> cols = Showing(
                std::max(part.x, 0), std::min(part.x + part.width, g.fw), g.fw, p.x, p.width, g.ww);
            std::vector<int> rows =
                Showing(std::max(part.y, 0), std::min(part.y + part.height, g.fh), g.fh, p.y,
                        p.height, g.wh);
            const std::string what = std::to_string(g.ww) + "x" + std::to_string(g.wh) + ", part " +
                                     std::to_string(part.x) + "," + std::to_string(part.y) + " " +
                                     std::to_string(part.width) + "x" + std::to_string(part.height);
            if (cols.empty() || rows.empty()) {
                EXPECT_TRUE(r.width == 0 && r.height == 0) << what;
                continue;
            }
            EXPECT_EQ(Span(r.x, r.width), cols) << what;
            EXPECT_EQ(Span(r.y, r.height), rows) << what;
        }
    }
}

// A frame in each depth the program draws in, with every pixel's value its own.
struct AnyFrame {
    int w, h, bpp;
    std::vector<uint8_t> bytes;
    AnyFrame(int width, int height, int b)
        : w(width), h(height), bpp(b), bytes((size_t)width * height * (b / 8)) {}
    uint8_t* At(int x, int y) { return &bytes[((size_t)y * w + x) * (size_t)(bpp / 8)]; }
    host::ScreenFrame View() const {
        host::ScreenFrame f;
        f.width = w;
        f.height = h;
        f.bpp = bpp;
        f.pitch = w * (bpp / 8);
        f.bits = bytes.data();
        return f;
    }
};

// What the window shows after the whole of frame A and then only the parts of frame B that
// changed, against the whole of frame B drawn into a fresh window; and the window areas come
// in y-x banded order, as the X clip list they make claims.
TEST(FrameScaler, DrawingWhatChangedLeavesTheWindowAsDrawingTheWholeFrame) {
    struct Format {
        const char* what;
        int frameBpp;
        PixelFormat format;
        bool bigWindows; // their pixels are many: the window formats of the hack's depths only
    };
    const Format formats[] = {
        {"32 bits into X8R8G8B8", 32, PixelFormat{}, true},
        {"32 bits into BGR", 32, PixelFormat{4, 0x0000FF, 0x00FF00, 0xFF0000}, false},
        {"32 bits into 3 bytes", 32, PixelFormat{3, 0xFF0000, 0x00FF00, 0x0000FF}, false},
        {"16 bits into 565", 16, PixelFormat{2, 0xF800, 0x07E0, 0x001F}, true},
        {"16 bits into X8R8G8B8", 16, PixelFormat{}, false},
        {"8 bits into a palette window", 8, PixelFormat{1, 0, 0, 0}, true},
        {"8 bits into X8R8G8B8", 8, PixelFormat{}, false},
    };
    uint32_t indexPixels[256];
    for (int i = 0; i < 256; ++i)
        indexPixels[i] = (uint32_t)(i * 0x010203 + 7);
    for (const Format& fm : formats)
        for (const Geometry& g : kGeometries) {
            if (g.ww * g.wh > 1280 * 1024 && !fm.bigWindows) continue;
            const std::string what = std::string(fm.what) + ", " + std::to_string(g.fw) + "x" +
                                     std::to_string(g.fh) + " in " + std::to_string(g.ww) + "x" +
                                     std::to_string(g.wh);
            AnyFrame a(g.fw, g.fh, fm.frameBpp), b(g.fw, g.fh, fm.frameBpp);
            for (size_t i = 0; i < a.bytes.size(); ++i)
                a.bytes[i] = (uint8_t)(i * 7 / 5);
            b.bytes = a.bytes;
            // Changes: single pixels, a small block, a byte of one pixel, the last row's end.
            const int bytes = fm.frameBpp / 8;
            b.At(0, 0)[0] ^= 0x81;
            b.At(g.fw - 1, g.fh - 1)[bytes - 1] ^= 0x42;
            b.At(g.fw / 3, g.fh / 2)[0] ^= 0x10;
            for (int y = 40; y < 57; ++y)
                for (int x = 100; x < 131; ++x)
                    b.At(x, y)[0] = (uint8_t)(x * y);
            FrameScaler s;
            s.Prepare(g.fw, g.fh, fm.frameBpp, g.ww, g.wh, fm.format);
            s.SetIndexPixels(indexPixels);
            const int pitch = g.ww * fm.format.bytes + 3;
            std::vector<uint8_t> shown((size_t)pitch * g.wh, 0), want = shown;
            s.Draw(a.View(), shown.data(), pitch);
            s.Draw(b.View(), want.data(), pitch);
            live::FrameChanges changes;
            std::vector<Rect> changed, areas;
            changes.Compare(a.View(), &changed);
            ASSERT_TRUE(changes.Compare(b.View(), &changed)) << what;
            for (const Rect& part : changed) {
                Rect r = s.ToWindow(part);
                if (r.width > 0) areas.push_back(r);
            }
            s.Draw(b.View(), shown.data(), pitch, areas.data(), areas.size());
            if (shown != want) {
                size_t differing = 0;
                for (size_t i = 0; i < shown.size(); ++i)
                    differing += shown[i] != want[i];
                ADD_FAILURE() << what << ": " << differing << " bytes differ";
            }
            // Any areas at all: the window in strips from the bottom up, cut across rows that
            // repeat the one above.
            s.Draw(a.View(), shown.data(), pitch);
            std::vector<Rect> strips;
            for (int y = g.wh; y > 0; y -= 5)
                strips.push_back(Rect{3, std::max(0, y - 5), g.ww, 5});
            strips.push_back(Rect{0, 0, 3, g.wh});
            s.Draw(b.View(), shown.data(), pitch, strips.data(), strips.size());
            EXPECT_TRUE(shown == want) << what << ": drawn in strips";
            for (size_t i = 1; i < areas.size(); ++i) {
                const Rect &p = areas[i - 1], &r = areas[i];
                if (r.y == p.y) {
                    EXPECT_EQ(r.height, p.height) << what;
                    EXPECT_GE(r.x, p.x + p.width) << what;
                } else {
                    EXPECT_GE(r.y, p.y + p.height) << what;
                }
            }
        }
}

struct TransformCase {
    int from, to;
    bool found;
};

// The server's enlarging is used only where its fixed-point transform picks the fitting
// tables' pixel everywhere, with room to spare: the offset moved by half a thousandth of a
// pixel, or the pixel centre taken exactly (a server computing in floating point), must pick
// the same pixel.
TEST(NearestTransform, PicksTheTablesPixelEverywhereWithRoomOrIsNotUsed) {
    const TransformCase cases[] = {
        {640, 640, true},   {640, 1280, true},  {480, 960, true},   {640, 1440, true},
        {480, 1080, true},  {640, 2880, true},  {480, 2160, true},  {640, 1024, true},
        {480, 768, true},   {640, 3840, true},  {640, 1000, true},  {480, 750, true},
        {320, 1024, true},  {240, 768, true},   {640, 641, false},  {640, 1366, false},
        {0, 100, false},    {640, 0, false},
    };
    for (const TransformCase& c : cases) {
        int32_t scale = 0, offset = 0;
        const bool found = live::NearestTransform(c.from, c.to, &scale, &offset);
        EXPECT_EQ(found, c.found) << c.from << " to " << c.to;
        if (!found) continue;
        int wrong = 0;
        for (int p = 0; p < c.to; ++p) {
            const int want = (int)((long long)p * c.from / c.to);
            for (int k : {-32, 0, 32}) {
                if (live::TransformedPosition(scale, offset + k, p) != want) ++wrong;
                // The centre p + 1/2 through the transform, exactly.
                const long long centre = (long long)scale * (2 * p + 1) + 2LL * (offset + k);
                if (centre < 0 || centre / (2 * 65536) != want) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.from << " to " << c.to << ": scale " << scale << " offset "
                            << offset;
    }
}

} // namespace
