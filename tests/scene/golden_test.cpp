// Golden pictures of the running saver: the whole program started with /s on
// the stand-in, its screen after a few frames compared pixel by pixel with
// pictures this test draws on its own. The test keeps its own copy of the C
// runtime's generator and of the motion rules, and reads the face from
// resources/test1.bmp, so a fault in scattering, moving, keying or drawing
// order shows as pixels in the wrong place.
#include "app/framework.h"
#include "app/shell.h"
#include "display/cddraw.h"
#include "input/input.h"
#include "platform/host/bmpfile.h"
#include "scene/scene.h"
#include "tests/support/fixture.h"
#include "tests/support/sound_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kFaces = 64;
constexpr int kRight = 576, kBottom = 416; // the play area
constexpr DWORD kFrameMs = 50;

// The Windows C runtime's rand: seed 1, 15-bit results.
struct CrtRandom {
    uint32_t state = 1;
    int Next() {
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 0x7FFF);
    }
    // 0..n, as the framework scales it: a 32-bit product divided by 32767.
    int UpTo(unsigned n) { return (int)(((uint32_t)Next() * (n + 1u)) / 32767u); }
};

struct Face {
    int x, y, dx, dy, rest;
};

struct Events {
    int leftWall = 0, rightWall = 0, top = 0, bottom = 0, resting = 0;
};

std::vector<Face> Scatter() {
    CrtRandom r;
    std::vector<Face> faces(kFaces);
    for (Face& f : faces) {
        f.x = r.UpTo(kRight);
        f.y = r.UpTo(kBottom);
        f.dx = r.UpTo(8) - 4;
        int v;
        do
            v = r.UpTo(4);
        while (v == 2);
        f.dy = v - 2;
        f.rest = 0;
    }
    return faces;
}

// One frame: sideways between the walls; down by dy, up twelve times as fast;
// eight frames' rest after passing the top; the bottom turn leaves the face at
// 415.
void Step(Face& f, Events& e) {
    f.x += f.dx;
    if (f.x < 0) {
        f.x = 0;
        f.dx = -f.dx;
        ++e.leftWall;
    }
    if (f.x > kRight) {
        f.x = kRight;
        f.dx = -f.dx;
        ++e.rightWall;
    }
    if (f.rest > 0) {
        --f.rest;
        ++e.resting;
        return;
    }
    f.y += f.dy > 0 ? f.dy : 12 * f.dy;
    if (f.y < 0) {
        f.y = 0;
        f.dy = -f.dy;
        f.rest = 8;
        ++e.top;
    }
    if (f.y > kBottom) {
        f.y = 415;
        f.dy = -f.dy;
        ++e.bottom;
    }
}

// The colour a display of this depth stores for an RGB colour, as ScreenImage
// reports it.
uint32_t Native(COLORREF c, int bpp) {
    const uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (bpp == 16) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    return r << 16 | g << 8 | b;
}

host::BmpImage LoadFace() {
    std::string here = __FILE__;
    std::string path = here.substr(0, here.rfind("tests/scene/")) + "resources/test1.bmp";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    host::BmpImage face;
    EXPECT_EQ(host::ParseBmp(bytes.data(), bytes.size(), &face), host::BmpStatus::Ok) << path;
    return face;
}

// Black, then every face in index order, its pixels of the top-left pixel's
// stored colour left out (the colour key is compared on stored values, so
// near-whites drop out too).
std::vector<uint32_t> Compose(const std::vector<Face>& faces, const host::BmpImage& face, int bpp) {
    std::vector<uint32_t> screen((size_t)kScreenW * kScreenH, Native(RGB(0, 0, 0), bpp));
    const uint32_t key = Native(face.ColorAt(0, 0), bpp);
    for (const Face& f : faces)
        for (int y = 0; y < face.height; ++y)
            for (int x = 0; x < face.width; ++x) {
                uint32_t v = Native(face.ColorAt(x, y), bpp);
                if (v != key) screen[(size_t)(f.y + y) * kScreenW + (size_t)(f.x + x)] = v;
            }
    return screen;
}

class GoldenTest : public HostTest, public ::testing::WithParamInterface<int> {
  protected:
    void TearDown() override { ResetDisplay(); }
    // Static termination's release of the display object, and a fresh one in its
    // place.
    static void ResetDisplay() {
        TerminateSound();
        g_DDraw.~CDDraw();
        new (&g_DDraw) CDDraw();
    }
};

const int kGoldenFrames[] = {1, 2, 30, 60};

TEST_P(GoldenTest, ScreenShowsTheFacesWhereTheRulesPutThem) {
    const int bpp = GetParam();
    const host::BmpImage face = LoadFace();
    ASSERT_EQ(face.width, 32);
    ASSERT_EQ(face.height, 32);

    // The run: frame k is on screen from k * 50 ms on; look half an interval
    // later. After the last look a key goes down, and up a frame later: the
    // program closes itself.
    std::map<int, host::Image> seen;
    const int last = kGoldenFrames[std::size(kGoldenFrames) - 1];
    for (int k : kGoldenFrames)
        host::At((DWORD)k * kFrameMs + kFrameMs / 2, [k, &seen] { seen[k] = host::ScreenImage(); });
    const DWORD keyDown = (DWORD)last * kFrameMs + kFrameMs / 2 + 1;
    host::At(keyDown, [] { host::SetKey(VK_SPACE, true); });
    host::At(keyDown + kFrameMs, [] { host::SetKey(VK_SPACE, false); });
    host::At(keyDown + 20 * kFrameMs, [] {
        fprintf(stderr, "the program did not close after the key\n");
        abort();
    });
    host::SetDesktop(1024, 768, bpp);
    host::SetCommandLine({"/s"});
    ASSERT_EQ(WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL), 0);
    EXPECT_LT(host::Time(), keyDown + 4 * kFrameMs) << "closed within two frames of the release";
    ASSERT_EQ(seen.size(), std::size(kGoldenFrames)) << "the program ended before every look";

    std::vector<Face> faces = Scatter();
    EXPECT_EQ(faces[0].x, 0);
    EXPECT_EQ(faces[0].y, 235);
    Events events;
    int frame = 0;
    for (int k : kGoldenFrames) {
        SCOPED_TRACE("frame " + std::to_string(k) + " at " + std::to_string(bpp) + " bits");
        while (frame < k) {
            for (Face& f : faces)
                Step(f, events);
            ++frame;
        }
        const host::Image& screen = seen[k];
        ASSERT_EQ(screen.width, kScreenW);
        ASSERT_EQ(screen.height, kScreenH);
        ASSERT_EQ(screen.bpp, bpp);
        const std::vector<uint32_t> expected = Compose(faces, face, bpp);
        long differing = 0;
        std::string examples;
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) {
                uint32_t want = expected[(size_t)y * kScreenW + (size_t)x],
                         got = screen.Pixel(x, y);
                if (want == got) continue;
                if (++differing <= 5) {
                    char line[96];
                    snprintf(line, sizeof line, "\n  (%d, %d): 0x%06x expected, 0x%06x shown", x, y,
                             want, got);
                    examples += line;
                }
            }
        EXPECT_EQ(differing, 0) << "pixels differ, for example:" << examples;
    }
    // The frames compared cover every rule, so none of them goes unchecked.
    EXPECT_GT(events.leftWall, 0);
    EXPECT_GT(events.rightWall, 0);
    EXPECT_GT(events.top, 0);
    EXPECT_GT(events.resting, 0);
    EXPECT_GT(events.bottom, 0);

    ResetDisplay();
    EXPECT_EQ(host::LiveObjectList(), std::vector<std::string>{}) << "after static termination";
}

INSTANTIATE_TEST_SUITE_P(Depths, GoldenTest, ::testing::Values(16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Bit";
                         });

} // namespace
