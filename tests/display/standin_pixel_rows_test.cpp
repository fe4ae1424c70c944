// The stand-in's colour fills and fast blits at every depth, against a pixel-by-pixel model:
// widths on both sides of a whole number of words, blocks at every edge, key ranges that
// reach past what a pixel can hold, copies within one surface, and the bytes that pad a row.
#include "tests/support/fixture.h"
#include "tests/support/surfaces.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kPadding = 0xAB;

class StandInPixelRows : public HostTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        bpp = GetParam();
        top = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
        host::SetDesktop(1024, 768, bpp);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override {
        for (IDirectDrawSurface* s : made)
            s->Release();
        if (dd) dd->Release();
    }
    // A system-memory surface whose row padding, if any, holds kPadding.
    IDirectDrawSurface* Offscreen(int w, int h) {
        IDirectDrawSurface* s = testing_support::MakeOffscreen(dd, w, h, DDSCAPS_SYSTEMMEMORY);
        made.push_back(s);
        ForEachPaddingByte(s, [](uint8_t& b) { b = kPadding; });
        return s;
    }
    template <class F> void ForEachPaddingByte(IDirectDrawSurface* s, F f) {
        DDSURFACEDESC d;
        memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        auto* bits = static_cast<uint8_t*>(d.lpSurface);
        for (DWORD y = 0; y < d.dwHeight; ++y)
            for (LONG x = (LONG)d.dwWidth * bpp / 8; x < d.lPitch; ++x)
                f(bits[(size_t)y * (size_t)d.lPitch + (size_t)x]);
        ASSERT_EQ(s->Unlock(d.lpSurface), DD_OK);
    }
    void ExpectPaddingIntact(IDirectDrawSurface* s, const std::string& what) {
        int changed = 0;
        ForEachPaddingByte(s, [&](uint8_t& b) { changed += b != kPadding; });
        EXPECT_EQ(changed, 0) << what << ": bytes past the end of a row were written";
    }
    // A picture whose values have differing bytes, with runs of `near - 1 .. near + 3`
    // (masked) of irregular lengths among them, and black and the top value here and there.
    void Paint(IDirectDrawSurface* s, int w, int h, uint32_t near, uint32_t seed) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t hash = ((uint32_t)x * 2654435761u) ^ ((uint32_t)y * 40503u) ^ seed;
                hash ^= hash >> 13;
                uint32_t v;
                switch (hash % 8) {
                case 0:
                    v = 0;
                    break;
                case 1:
                    v = top;
                    break;
                case 2:
                case 3:
                case 4:
                    v = near - 1 + (hash >> 8) % 5;
                    break;
                default:
                    v = 0x5A3C21u * (hash | 1);
                    break;
                }
                host::WriteSurfacePixel(s, x, y, v & top);
            }
    }
    static std::string Where(const char* what, int x, int y) {
        return std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y);
    }

    int bpp = 0;
    uint32_t top = 0; // the largest value a pixel holds
    IDirectDraw* dd = nullptr;
    std::vector<IDirectDrawSurface*> made;
};

// Keys, as offsets from a value `k` the pictures hold in runs.
struct KeyCase {
    const char* name;
    bool set;      // SetColorKey was called
    bool flag;     // DDBLTFAST_SRCCOLORKEY given
    int lowFromK;  // low = k + lowFromK, or above the top value with pastTop
    int highFromK; // high = k + highFromK
    bool pastTop;  // high reaches past the top value (low is then just below it)
    bool aboveAll; // low is above every value a pixel holds
};

const KeyCase kKeys[] = {
    {"OneColour", true, true, 0, 0, false, false},
    {"Range", true, true, 0, 2, false, false},
    {"RangePastTheTop", true, true, 0, 0, true, false},
    {"AboveEveryValue", true, true, 0, 0, false, true},
    {"EmptyRange", true, true, 2, 0, false, false},
    {"NoKeySet", false, true, 0, 0, false, false},
    {"KeyNotAskedFor", true, false, 0, 0, false, false},
};

// Blocks of a 40x5 source onto a 48x6 destination: widths around whole words of 1, 2 and 4
// bytes, at every edge of both surfaces.
struct Block {
    RECT src;
    DWORD x, y;
};

const Block kBlocks[] = {
    {{0, 0, 1, 1}, 0, 0},   {{39, 4, 40, 5}, 47, 5}, {{2, 1, 5, 3}, 45, 0},
    {{0, 0, 4, 5}, 0, 1},   {{36, 0, 40, 5}, 44, 1}, {{1, 1, 6, 4}, 20, 3},
    {{0, 2, 7, 5}, 41, 3},  {{0, 0, 8, 2}, 0, 4},    {{31, 0, 40, 1}, 39, 0},
    {{3, 0, 18, 5}, 33, 0}, {{24, 0, 40, 3}, 0, 3},  {{0, 1, 17, 4}, 31, 2},
    {{9, 0, 40, 5}, 17, 1}, {{0, 0, 33, 5}, 0, 0},   {{0, 0, 40, 5}, 8, 1},
};

TEST_P(StandInPixelRows, KeyedBlitsMatchThePixelModelAtEveryWidthAndEdge) {
    const int sw = 40, sh = 5, dw = 48, dh = 6;
    IDirectDrawSurface* src = Offscreen(sw, sh);
    IDirectDrawSurface* dst = Offscreen(dw, dh);
    const uint32_t k = (0x0102A3u * 3) & top;
    Paint(src, sw, sh, k, 1);
    const host::Image from = host::SurfaceImage(src);

    for (const KeyCase& key : kKeys) {
        uint32_t low = (k + (uint32_t)key.lowFromK) & top,
                 high = (k + (uint32_t)key.highFromK) & top;
        if (key.pastTop) {
            low = top - 1;
            high = bpp == 32 ? top : top + 7;
        }
        if (key.aboveAll) {
            if (bpp == 32) continue; // every 32-bit value is a pixel's
            low = top + 1;
            high = top + 9;
        }
        DDCOLORKEY ck = {low, high};
        ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, key.set ? &ck : nullptr), DD_OK);
        const DWORD flags = DDBLTFAST_WAIT | (key.flag ? (DWORD)DDBLTFAST_SRCCOLORKEY : 0u);
        for (const Block& b : kBlocks)
            for (bool journal : {true, false}) {
                const std::string what = std::string(key.name) + ", block at " +
                                         std::to_string(b.x) + "," + std::to_string(b.y) +
                                         (journal ? ", journal on" : ", journal off");
                host::SetJournaling(journal);
                host::ClearJournal();
                Paint(dst, dw, dh, k, 2);
                const host::Image before = host::SurfaceImage(dst);
                RECT r = b.src;
                ASSERT_EQ(dst->BltFast(b.x, b.y, src, &r, flags), DD_OK) << what;
                EXPECT_EQ(host::JournalWith("IDirectDrawSurface::BltFast").size(),
                          journal ? 1u : 0u);

                const host::Image out = host::SurfaceImage(dst);
                int wrong = 0;
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x) {
                        uint32_t want = before.Pixel(x, y);
                        int fx = x - (int)b.x + b.src.left, fy = y - (int)b.y + b.src.top;
                        if (fx >= b.src.left && fx < b.src.right && fy >= b.src.top &&
                            fy < b.src.bottom) {
                            uint32_t v = from.Pixel(fx, fy);
                            bool keyed = key.set && key.flag && v >= low && v <= high;
                            if (!keyed) want = v;
                        }
                        if (out.Pixel(x, y) != want && wrong++ < 3)
                            ADD_FAILURE()
                                << bpp << " bits, " << what << ": " << std::hex << out.Pixel(x, y)
                                << " instead of " << want << std::dec << Where("", x, y);
                    }
                ExpectPaddingIntact(dst, what);
            }
    }
    host::SetJournaling(true);
}

// Within one surface the block is copied from the pixels as they were, whichever way it moves
// and however far it overlaps itself.
TEST_P(StandInPixelRows, ACopyWithinOneSurfaceReadsThePixelsAsTheyWere) {
    const int w = 36, h = 7;
    IDirectDrawSurface* s = Offscreen(w, h);
    const uint32_t k = 0x7Bu & top;
    struct Move {
        RECT src;
        DWORD x, y;
    } moves[] = {
        {{0, 0, 35, 7}, 1, 0}, {{1, 0, 36, 7}, 0, 0}, {{0, 0, 36, 6}, 0, 1},  {{0, 1, 36, 7}, 0, 0},
        {{2, 1, 19, 5}, 5, 3}, {{9, 3, 30, 7}, 4, 0}, {{0, 0, 17, 3}, 18, 4}, {{3, 2, 20, 6}, 3, 2},
    };
    for (bool keyed : {false, true})
        for (const Move& m : moves) {
            const std::string what = std::string(keyed ? "keyed" : "opaque") + " move to " +
                                     std::to_string(m.x) + "," + std::to_string(m.y) + " from " +
                                     std::to_string(m.src.left) + "," + std::to_string(m.src.top);
            Paint(s, w, h, k, 3);
            DDCOLORKEY ck = {k, (k + 1) & top};
            ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
            const host::Image before = host::SurfaceImage(s);
            RECT r = m.src;
            DWORD flags = DDBLTFAST_WAIT | (keyed ? (DWORD)DDBLTFAST_SRCCOLORKEY : 0u);
            ASSERT_EQ(s->BltFast(m.x, m.y, s, &r, flags), DD_OK) << what;
            const host::Image out = host::SurfaceImage(s);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t want = before.Pixel(x, y);
                    int fx = x - (int)m.x + m.src.left, fy = y - (int)m.y + m.src.top;
                    if (fx >= m.src.left && fx < m.src.right && fy >= m.src.top &&
                        fy < m.src.bottom) {
                        uint32_t v = before.Pixel(fx, fy);
                        if (!(keyed && v >= ck.dwColorSpaceLowValue &&
                              v <= ck.dwColorSpaceHighValue))
                            want = v;
                    }
                    if (out.Pixel(x, y) != want && wrong++ < 3)
                        ADD_FAILURE()
                            << bpp << " bits, " << what << ": " << std::hex << out.Pixel(x, y)
                            << " instead of " << want << std::dec << Where("", x, y);
                }
            ExpectPaddingIntact(s, what);
        }
}

// Whole surfaces (rows end to end when nothing pads them) and rectangles inside them, with
// values whose bytes are alike and values whose bytes differ; the bits above the depth are
// dropped.
TEST_P(StandInPixelRows, ColourFillsCoverTheRectangleAndNothingElse) {
    const uint32_t fills[] = {0, 0xFFFFFFFFu, 0x00C0FFEEu, 0x12345678u, 0x00818181u};
    const int widths[] = {1, 5, 16, 17};
    const RECT inner[] = {{0, 0, 0, 0}, {1, 1, 4, 3}, {0, 2, 1, 4}};
    for (int w : widths) {
        const int h = 4;
        IDirectDrawSurface* s = Offscreen(w, h);
        for (uint32_t fill : fills)
            for (const RECT& r0 : inner) {
                bool whole = r0.right == 0;
                RECT r = {r0.left, r0.top, std::min<LONG>(r0.right, w), r0.bottom};
                if (!whole && r.left >= r.right) continue;
                const std::string what = std::to_string(w) + " wide, fill " + std::to_string(fill) +
                                         (whole ? ", whole" : ", inner");
                Paint(s, w, h, 0x10, 4);
                const host::Image before = host::SurfaceImage(s);
                DDBLTFX fx;
                memset(&fx, 0, sizeof fx);
                fx.dwSize = sizeof fx;
                fx.dwFillColor = fill;
                ASSERT_EQ(s->Blt(whole ? nullptr : &r, nullptr, nullptr,
                                 DDBLT_COLORFILL | DDBLT_WAIT, &fx),
                          DD_OK)
                    << what;
                const host::Image out = host::SurfaceImage(s);
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        bool inside =
                            whole || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                        uint32_t want = inside ? (fill & top) : before.Pixel(x, y);
                        if (out.Pixel(x, y) != want && wrong++ < 3)
                            ADD_FAILURE()
                                << bpp << " bits, " << what << ": " << std::hex << out.Pixel(x, y)
                                << " instead of " << want << std::dec << Where("", x, y);
                    }
                ExpectPaddingIntact(s, what);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, StandInPixelRows, ::testing::Values(8, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Bits";
                         });

} // namespace
