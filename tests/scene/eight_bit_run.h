// Whole runs of the screen saver on 8-bit displays (640x480 on an 8-bit desktop, and Mode X),
// checked against colours worked out here from the committed picture and the palette shown.
#pragma once

#include "app/shell.h"
#include "input/input.h"
#include "scene/scene.h"
#include "tests/images/images_fixture.h"
#include "tests/scene/scene_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace scene_test {

using testing_support::Cp932;

// The committed sprite, read here without the stand-in's bitmap code: 32x32, 4 bits a pixel,
// rows bottom-up. Colours by position, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colours;
    COLORREF At(int x, int y) const { return colours[(size_t)y * (size_t)width + (size_t)x]; }
};

inline Picture ReadSpritePicture() {
    std::string here = __FILE__; // tests/scene/eight_bit_run.h
    std::string path = here.substr(0, here.rfind("tests/scene/")) + "resources/test1.bmp";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le32 = [&b](size_t at) {
        return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
               (uint32_t)b[at + 3] << 24;
    };
    Picture p;
    if (b.size() < 54) return p;
    uint32_t bits = le32(10), headerSize = le32(14);
    int w = (int)le32(18), h = (int)le32(22);
    int bitCount = b[28] | b[29] << 8;
    if (bitCount != 4 || w <= 0 || h <= 0) return p;
    size_t table = 14 + headerSize;
    size_t stride = (((size_t)w * 4 + 31) / 32) * 4;
    if (b.size() < bits + stride * (size_t)h) return p;
    p.width = w;
    p.height = h;
    p.colours.resize((size_t)w * (size_t)h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &b[bits + stride * (size_t)(h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            int index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15;
            const uint8_t* q = &b[table + 4 * (size_t)index];
            p.colours[(size_t)y * (size_t)w + (size_t)x] = RGB(q[2], q[1], q[0]);
        }
    }
    return p;
}

// The palette colours nearest to c (squared distance in RGB, as GDI matches colours): one, or
// several different colours equally near, any of which GDI may take.
inline std::vector<COLORREF> NearestColours(const std::vector<PALETTEENTRY>& palette, COLORREF c) {
    long best = -1;
    std::vector<COLORREF> nearest;
    for (const PALETTEENTRY& e : palette) {
        long dr = e.peRed - (long)GetRValue(c), dg = e.peGreen - (long)GetGValue(c),
             db = e.peBlue - (long)GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        COLORREF colour = RGB(e.peRed, e.peGreen, e.peBlue);
        if (best < 0 || d < best) {
            best = d;
            nearest.assign(1, colour);
        } else if (d == best &&
                   std::find(nearest.begin(), nearest.end(), colour) == nearest.end()) {
            nearest.push_back(colour);
        }
    }
    return nearest;
}

inline bool Contains(const std::vector<COLORREF>& colours, COLORREF c) {
    return std::find(colours.begin(), colours.end(), c) != colours.end();
}

// One BltFast line of the journal: where it drew and what part of the source.
struct FastBlit {
    int x, y;
    RECT src;
};
inline bool ParseFastBlit(const std::string& line, FastBlit* out) {
    char surface[32];
    unsigned flags;
    return sscanf(line.c_str(),
                  "IDirectDrawSurface::BltFast(%d, %d, %31[^,], {%d, %d, %d, %d}, %x)", &out->x,
                  &out->y, surface, &out->src.left, &out->src.top, &out->src.right,
                  &out->src.bottom, &flags) == 8;
}

class EightBitRun : public SceneRunTest {
  protected:
    // WinMain with /s on an 8-bit 1024x768 desktop. The screen is sampled between the frames at
    // 100 and 150, a key goes down after the third frame and comes up before the fifth. Then
    // every check of a run at 8 bits, for a mode of screenWidth x screenHeight.
    void RunAndCheck(int screenWidth, int screenHeight, DWORD coopFlags) {
        const Picture picture = ReadSpritePicture();
        ASSERT_EQ(picture.width, 32) << "resources/test1.bmp unreadable";
        ASSERT_EQ(picture.height, 32);

        Sprite drawn[SpriteCount];
        host::At(126, [&drawn] { memcpy(drawn, Sprites, sizeof drawn); });
        host::Image screen;
        int pendingMidRun = -1;
        DWORD key = 0;
        host::At(130, [&] {
            screen = host::ScreenImage();
            pendingMidRun = PalettePending;
            key = ImageSlots[0].colorKey;
        });
        host::At(160, [] { host::SetKey(VK_SPACE, true); });
        host::At(210, [] { host::SetKey(VK_SPACE, false); });

        host::SetDesktop(1024, 768, 8);
        host::SetCommandLine({"/s"});
        EXPECT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);

        // The mode, and the key release ending the run after the fifth frame.
        EXPECT_EQ(g_DDraw.bpp, 8);
        EXPECT_EQ(g_DDraw.coopFlags, coopFlags);
        char mode[64];
        snprintf(mode, sizeof mode, "IDirectDraw::SetDisplayMode(%d, %d, 8)", screenWidth,
                 screenHeight);
        EXPECT_EQ(Count(mode), 1);
        EXPECT_EQ(host::Time(), 300u) << "frames at 50 to 250, WM_QUIT seen at 300";
        EXPECT_EQ(Count("IDirectDrawSurface::Flip("), 5);
        EXPECT_FALSE(IsWindow(AppState.hWnd));
        EXPECT_TRUE(Messages().empty());

        // One palette, built at start-up and attached to the primary; the screen shows it: the
        // built-in colours at 10 to 246, the system's at the rest.
        EXPECT_EQ(host::JournalWith("IDirectDraw::CreatePalette("),
                  std::vector<std::string>{"IDirectDraw::CreatePalette(0x4)"});
        EXPECT_EQ(Count("IDirectDrawSurface::SetPalette(ddpal#"), 1);
        ASSERT_EQ(screen.bpp, 8);
        ASSERT_EQ(screen.width, screenWidth);
        ASSERT_EQ(screen.height, screenHeight);
        ASSERT_EQ(screen.palette.size(), 256u);
        const std::vector<PALETTEENTRY> system = host::DefaultSystemPalette();
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = screen.palette[(size_t)i];
            COLORREF expected = (i >= 10 && i <= 246)
                                    ? display_test::kBuiltInColors[(size_t)i]
                                    : RGB(system[(size_t)i].peRed, system[(size_t)i].peGreen,
                                          system[(size_t)i].peBlue);
            ASSERT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), expected) << "entry " << i;
        }

        // The 16-colour picture gives no palette: one message, still pending, colours kept.
        EXPECT_EQ(pendingMidRun, 1);
        EXPECT_EQ(PalettePending, 1);
        const std::string paletteLine =
            Cp932(u8"パレット取得に失敗しました。ビットマップが256色以外です。\n");
        const std::vector<std::string>& out = host::DebugOutput();
        EXPECT_EQ(std::count(out.begin(), out.end(), paletteLine), 1);
        for (int i = 10; i <= 246; ++i)
            ASSERT_EQ(PaletteColors[i], display_test::kBuiltInColors[(size_t)i]) << "entry " << i;

        // The key is the ground's palette index: white.
        ASSERT_LT(key, 256u);
        const PALETTEENTRY& keyEntry = screen.palette[key];
        EXPECT_EQ(RGB(keyEntry.peRed, keyEntry.peGreen, keyEntry.peBlue), RGB(255, 255, 255));

        // The screen as the faces of the frame at 100 should leave it: black, then each face in
        // index order in the palette colour nearest to its own, the ground left out, cut at
        // the edges of the mode.
        const std::vector<COLORREF> ground = NearestColours(screen.palette, picture.At(0, 0));
        ASSERT_EQ(ground.size(), 1u);
        // Per pixel of the screen, the colours it may show.
        std::vector<std::vector<COLORREF>> expected((size_t)screenWidth * (size_t)screenHeight,
                                                    std::vector<COLORREF>{RGB(0, 0, 0)});
        std::vector<std::vector<COLORREF>> face;
        for (COLORREF c : picture.colours)
            face.push_back(NearestColours(screen.palette, c));
        int whole = 0, cut = 0, outside = 0;
        for (const Sprite& s : drawn) {
            if (s.x >= screenWidth || s.y >= screenHeight)
                ++outside;
            else if (s.x + 32 > screenWidth || s.y + 32 > screenHeight)
                ++cut;
            else
                ++whole;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const std::vector<COLORREF>& c = face[(size_t)y * 32 + (size_t)x];
                    if (c == ground) continue;
                    ASSERT_EQ(std::find(c.begin(), c.end(), ground[0]), c.end())
                        << "a face colour as near to the ground's as to another";
                    if (s.x + x >= screenWidth || s.y + y >= screenHeight) continue;
                    expected[(size_t)(s.y + y) * (size_t)screenWidth + (size_t)(s.x + x)] = c;
                }
        }
        EXPECT_GT(whole, 0);
        int wrong = 0, firstWrong = -1;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x)
                if (!Contains(expected[(size_t)y * (size_t)screenWidth + (size_t)x],
                              screen.Color(x, y))) {
                    if (firstWrong < 0) firstWrong = y * screenWidth + x;
                    ++wrong;
                }
        EXPECT_EQ(wrong, 0) << "first at x " << firstWrong % screenWidth << ", y "
                            << firstWrong / screenWidth;
        if (screenWidth < 640) {
            EXPECT_GT(cut, 0) << "a face across an edge of the mode";
            EXPECT_GT(outside, 0) << "a face beyond the mode";
        }

        // Every blit of the run stayed inside the mode; faces beyond it made none.
        std::vector<std::string> blits = host::JournalWith("IDirectDrawSurface::BltFast(");
        EXPECT_FALSE(blits.empty());
        for (const std::string& line : blits) {
            FastBlit b;
            ASSERT_TRUE(ParseFastBlit(line, &b)) << line;
            EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.src.left >= 0 && b.src.top >= 0 &&
                        b.src.right <= 32 && b.src.bottom <= 32 &&
                        b.x + (b.src.right - b.src.left) <= screenWidth &&
                        b.y + (b.src.bottom - b.src.top) <= screenHeight)
                << line;
        }
        if (screenWidth < 640) {
            EXPECT_LT(blits.size(), (size_t)(5 * SpriteCount));
        }

        // WM_DESTROY released every slot; static termination leaves nothing alive and gives
        // the desktop its mode back.
        for (int i = 0; i < ImageSlotCount; ++i)
            ASSERT_EQ(ImageSlots[i].surface, nullptr) << "slot " << i;
        display_test::TerminateDisplay();
        EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{});
        host::ScreenMode m = host::CurrentScreenMode();
        EXPECT_TRUE(m.width == 1024 && m.height == 768 && m.bpp == 8);
    }
};

} // namespace scene_test
