// What the presenter puts of each frame: a window that only ever receives what is put must show,
// after every frame, what a fresh window given the whole frame shows; and the whole window or
// frame is put at first, after a resize or a new image, a new frame size, depth or palette, and
// when most of the frame, or too many parts of it, changed.
#include "platform/live/updates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using live::FramePut;
using live::FrameScaler;
using live::FrameUpdates;
using live::PixelFormat;
using live::Rect;

constexpr int kBand = 2, kGap = 8;
constexpr size_t kMostParts = 160; // more than the bands of half a 640x480 frame

const char* Name(FramePut p) {
    switch (p) {
    case FramePut::kNothing:
        return "nothing";
    case FramePut::kAreas:
        return "areas";
    case FramePut::kFrame:
        return "the frame";
    case FramePut::kWindow:
        return "the window";
    }
    return "?";
}

// The model's screen: pixels with some padding after each row, and a palette. Like the
// stand-in's, it says what was drawn when it knows: sprites over a fill of the background.
struct Model {
    int width = 0, height = 0, bpp = 0, pitch = 0;
    std::vector<uint8_t> bytes;
    PALETTEENTRY palette[256] = {};
    static constexpr uint8_t kBackground = 0x10; // each byte of the fill; not the black of bars
    bool known = false;
    std::vector<RECT> drawn;

    void Reset(int w, int h, int b) {
        width = w;
        height = h;
        bpp = b;
        pitch = w * (b / 8) + 8;
        bytes.assign((size_t)pitch * h, 0);
        known = false;
    }
    uint8_t* At(int x, int y) { return &bytes[(size_t)y * pitch + (size_t)x * (bpp / 8)]; }
    void Set(int x, int y, uint8_t v) {
        memset(At(x, y), v, (size_t)bpp / 8);
        known = false;
    }
    host::ScreenFrame View() const {
        host::ScreenFrame f;
        f.width = width;
        f.height = height;
        f.bpp = bpp;
        f.pitch = pitch;
        f.bits = bytes.data();
        f.palette = palette;
        if (known) {
            f.drawnKnown = true;
            f.background = bpp == 32 ? 0x10101010u : bpp == 16 ? 0x1010u : kBackground;
            f.drawn = drawn.data();
            f.drawnCount = drawn.size();
        }
        return f;
    }
};

// The window pixel of each palette index, as the presenter chooses them: packed for direct
// colour, a colour cell for a palette window.
void IndexPixels(const PixelFormat& format, const PALETTEENTRY* palette, uint32_t out[256]) {
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = palette[i];
        out[i] = format.Indexed() ? (uint32_t)(e.peRed ^ (e.peGreen >> 1) ^ (e.peBlue >> 2))
                                  : live::PackColor(format, e.peRed, e.peGreen, e.peBlue);
    }
}

// The presenter without X: an image drawn as it draws it, and a window that gets only the
// rectangles put from the image.
struct Presenter {
    PixelFormat format;
    int width = 0, height = 0, pitch = 0;
    FrameScaler scaler;
    FrameUpdates updates;
    std::vector<uint8_t> image, window;
    uint32_t index[256] = {};

    // A new window image (at first, after a resize); what the window shows until a put is
    // anyone's guess.
    void NewImage(int w, int h) {
        width = w;
        height = h;
        pitch = w * format.bytes + 4;
        image.assign((size_t)pitch * h, 0);
        window.assign(image.size(), 0xEE);
        scaler = FrameScaler{};
        updates.SetGrid(kBand, kGap, kMostParts);
        updates.NewImage();
    }
    void Put(const Rect& r) {
        for (int y = r.y; y < r.y + r.height; ++y)
            memcpy(&window[(size_t)y * pitch + (size_t)r.x * format.bytes],
                   &image[(size_t)y * pitch + (size_t)r.x * format.bytes],
                   (size_t)r.width * format.bytes);
    }
    FramePut Present(const Model& m, bool newPalette) {
        const host::ScreenFrame f = m.View();
        const bool refitted = scaler.Prepare(f.width, f.height, f.bpp, width, height, format);
        if (refitted) {
            std::fill(image.begin(), image.end(), 0);
            updates.NewImage();
        }
        if (newPalette) IndexPixels(format, m.palette, index);
        if (refitted || newPalette) scaler.SetIndexPixels(index);
        // Where the image shows the frame's bytes as they are, the comparison keeps them there
        // and nothing else draws.
        const bool asIs = scaler.CopiesAsIs();
        const Rect& at = scaler.Where();
        updates.KeepIn(asIs ? &image[(size_t)at.y * pitch + (size_t)at.x * format.bytes] : nullptr,
                       (size_t)pitch);
        const FramePut put = updates.Next(f, scaler, refitted, newPalette);
        switch (put) {
        case FramePut::kWindow:
            if (!asIs) scaler.Draw(f, image.data(), pitch);
            Put(Rect{0, 0, width, height});
            break;
        case FramePut::kFrame:
            if (!asIs) scaler.Draw(f, image.data(), pitch);
            Put(scaler.Where());
            break;
        case FramePut::kAreas:
            if (!asIs)
                scaler.Draw(f, image.data(), pitch, updates.Areas().data(), updates.Areas().size());
            for (const Rect& r : updates.Areas())
                Put(r);
            break;
        case FramePut::kNothing:
            break;
        }
        return put;
    }
    // The window shows what a fresh window given the whole frame shows.
    bool ShowsAll(const Model& m) const {
        const std::vector<uint8_t> want = Fresh(m);
        for (int y = 0; y < height; ++y)
            if (memcmp(&window[(size_t)y * pitch], &want[(size_t)y * pitch],
                       (size_t)width * format.bytes) != 0)
                return false;
        return true;
    }
    std::vector<uint8_t> Fresh(const Model& m) const {
        FrameScaler s;
        s.Prepare(m.width, m.height, m.bpp, width, height, format);
        uint32_t pixels[256];
        IndexPixels(format, m.palette, pixels);
        s.SetIndexPixels(pixels);
        std::vector<uint8_t> out(image.size(), 0);
        s.Draw(m.View(), out.data(), pitch);
        return out;
    }
};

struct Sprite {
    int x, y;
};

// The faces: small round sprites moved a few pixels each frame over black.
void DrawSprites(Model* m, std::vector<Sprite>* sprites, uint32_t* seed) {
    auto next = [seed](int n) {
        *seed = *seed * 1103515245u + 12345u;
        return (int)((*seed >> 16) % (uint32_t)n);
    };
    if (sprites->empty())
        for (int i = 0; i < 8; ++i)
            sprites->push_back({next(m->width - 24), next(m->height - 24)});
    memset(m->bytes.data(), Model::kBackground, m->bytes.size());
    m->drawn.clear();
    for (Sprite& s : *sprites) {
        s.x = std::max(0, std::min(m->width - 24, s.x + next(9) - 4));
        s.y = std::max(0, std::min(m->height - 24, s.y + next(9) - 4));
        m->drawn.push_back(RECT{s.x, s.y, s.x + 24, s.y + 24});
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if ((x - 12) * (x - 12) + (y - 12) * (y - 12) < 130 && (x * 3 + y) % 7)
                    m->Set(s.x + x, s.y + y, (uint8_t)(0x21 + x * 5 + y));
    }
    m->known = true;
}

void Palette(Model* m, int shift) {
    for (int i = 0; i < 256; ++i)
        m->palette[i] = PALETTEENTRY{(BYTE)(i + shift), (BYTE)(i * 3 + shift), (BYTE)(255 - i), 0};
}

struct WindowCase {
    const char* what;
    int frameBpp;
    PixelFormat format;
};

TEST(FrameUpdates, TheWindowAlwaysShowsTheWholeFrameAndWholePutsComeWhenTheyMust) {
    const WindowCase formats[] = {
        {"32 bits into X8R8G8B8", 32, PixelFormat{}},
        {"16 bits into 565", 16, PixelFormat{2, 0xF800, 0x07E0, 0x001F}},
        {"8 bits into a palette window", 8, PixelFormat{1, 0, 0, 0}},
        {"8 bits into X8R8G8B8", 8, PixelFormat{}},
    };
    struct Size {
        int width, height;
    };
    // The frame's own size (alone, and with bars below and above), scaled by odd factors
    // with bars, shrunk into a preview.
    const Size sizes[] = {{640, 480}, {640, 600}, {1000, 700}, {641, 483}, {300, 225}};
    for (const WindowCase& wc : formats)
        for (const Size& size : sizes) {
            Presenter p;
            p.format = wc.format;
            p.NewImage(size.width, size.height);
            Model m;
            m.Reset(640, 480, wc.frameBpp);
            Palette(&m, 0);
            std::vector<Sprite> sprites;
            uint32_t seed = 99;
            bool newPalette = true;
            const std::string where = std::string(wc.what) + " in " + std::to_string(size.width) +
                                      "x" + std::to_string(size.height);
            auto step = [&](const char* what, FramePut want) {
                const FramePut put = p.Present(m, newPalette);
                newPalette = false;
                EXPECT_STREQ(Name(put), Name(want)) << where << ": " << what;
                if (!p.ShowsAll(m)) ADD_FAILURE() << where << ": " << what << ": shown wrong";
                // The copy kept is the frame just presented.
                EXPECT_STREQ(Name(p.Present(m, false)), Name(FramePut::kNothing))
                    << where << ": " << what << ", again";
            };
            auto moveSprites = [&](const char* what) {
                for (int i = 0; i < 2; ++i) {
                    DrawSprites(&m, &sprites, &seed);
                    step(what, FramePut::kAreas);
                }
            };
            DrawSprites(&m, &sprites, &seed);
            step("the first frame", FramePut::kWindow);
            moveSprites("sprites moved");
            p.NewImage(p.width, p.height); // the same memory, cleared
            step("a new image at first", FramePut::kWindow);
            if (wc.frameBpp == 8) {
                Palette(&m, 40);
                newPalette = true;
                step("a new palette", FramePut::kFrame);
                moveSprites("sprites moved after a new palette");
            }
            // Half of the frame's area is most of it; a band less is not.
            auto changeRows = [&](int rows) {
                m.known = false;
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < m.width; ++x)
                        m.At(x, y)[0] ^= 0x5A;
            };
            changeRows(m.height / 2);
            step("half of the frame changed", FramePut::kFrame);
            changeRows(m.height / 2 - kBand);
            step("a band less than half changed", FramePut::kAreas);
            // One pixel in each of so many bands: a part each.
            auto changeBands = [&](size_t count) {
                m.known = false;
                for (size_t i = 0; i < count; ++i)
                    m.At((int)(i * 9 % 600), (int)i * kBand)[0] ^= 0x33;
            };
            changeBands(kMostParts + 1);
            step("more parts than the most", FramePut::kFrame);
            changeBands(kMostParts);
            step("the most parts", FramePut::kAreas);
            // The window resized, or its image made anew: what it shows until then is stale.
            p.NewImage(size.width + 17, size.height + 9);
            step("a resize", FramePut::kWindow);
            moveSprites("sprites moved after a resize");
            p.NewImage(p.width, p.height);
            step("a new image of the same size", FramePut::kWindow);
            // A frame of another size: its black bars are elsewhere.
            m.Reset(320, 240, wc.frameBpp);
            sprites.clear();
            DrawSprites(&m, &sprites, &seed);
            step("a new frame size", FramePut::kWindow);
            moveSprites("sprites moved in the new frame size");
            if (wc.frameBpp != 8) {
                m.Reset(320, 240, wc.frameBpp == 32 ? 16 : 32);
                sprites.clear();
                DrawSprites(&m, &sprites, &seed);
                step("a new depth", FramePut::kWindow);
                moveSprites("sprites moved in the new depth");
            }
            // Back to the window's first size and the frame's.
            p.NewImage(size.width, size.height);
            m.Reset(640, 480, wc.frameBpp);
            sprites.clear();
            DrawSprites(&m, &sprites, &seed);
            step("the first sizes again", FramePut::kWindow);
            moveSprites("sprites moved in the first sizes again");
        }
}

// Parts too small to show in a shrunk window put nothing, and the next frame that shows a
// change puts only that.
TEST(FrameUpdates, ChangesTooSmallToShowPutNothing) {
    Presenter p;
    p.NewImage(64, 48); // a tenth of the frame: one frame column in ten is shown
    Model m;
    m.Reset(640, 480, 32);
    EXPECT_EQ(p.Present(m, false), FramePut::kWindow);
    m.Set(5, 5, 0x80); // column 5 and row 5 fall between the shown ones
    EXPECT_EQ(p.Present(m, false), FramePut::kNothing);
    EXPECT_TRUE(p.ShowsAll(m));
    m.Set(10, 10, 0x80);
    ASSERT_EQ(p.Present(m, false), FramePut::kAreas);
    ASSERT_EQ(p.updates.Areas().size(), 1u);
    const Rect r = p.updates.Areas()[0];
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.width, 1);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(r.height, 1);
    EXPECT_TRUE(p.ShowsAll(m));
}

} // namespace
