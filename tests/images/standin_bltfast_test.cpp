// The stand-in's fast blit, source colour keys and single lost surfaces: what the image
// slots rely on; and its fills and keyed blits at every depth against a pixel model.
#include "tests/support/fixture.h"
#include "tests/support/surfaces.h"

#include <algorithm>
#include <cstring>

namespace {

class StandInBltFast : public HostTest {
  protected:
    // SetUp calls this through the virtual table, so a derived fixture changes the depth of the
    // whole run by overriding it. It must already give the right answer while the base SetUp runs.
    virtual int Depth() const { return 16; } // the surfaces' bits per pixel
    void SetUp() override {
        HostTest::SetUp();
        host::SetDesktop(1024, 768, Depth());
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override {
        // The surfaces go before the object that made them. A test that puts a surface from
        // Offscreen into its own Release call would have it released twice.
        for (IDirectDrawSurface* s : made)
            s->Release();
        // Null when a test has already released the object itself, or when creating it failed in
        // SetUp, since gtest still runs TearDown then.
        if (dd) dd->Release();
    }
    // The fixture keeps the reference in `made`, so callers borrow the pointer for the length of
    // the test.
    IDirectDrawSurface* Offscreen(int w, int h) {
        IDirectDrawSurface* s = testing_support::MakeOffscreen(dd, w, h, DDSCAPS_SYSTEMMEMORY);
        made.push_back(s);
        return s;
    }
    // Every pixel of a surface set to value + x + 16 * y, so each source pixel is recognisable.
    void Pattern(IDirectDrawSurface* s, uint32_t base) {
        // The image is taken for its size alone. Values stay distinct up to 16 pixels of width;
        // beyond that (16, 0) and (0, 1) would both be base + 16.
        host::Image img = host::SurfaceImage(s);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                host::WriteSurfacePixel(s, x, y, base + (uint32_t)(x + 16 * y));
    }
    IDirectDraw* dd = nullptr;
    std::vector<IDirectDrawSurface*> made;
};

TEST_F(StandInBltFast, CopiesTheSourceRectangleToThePointAndJournalsIt) {
    IDirectDrawSurface* dst = Offscreen(8, 8);
    IDirectDrawSurface* src = Offscreen(4, 4);
    Pattern(src, 0x100);
    // Right and bottom are exclusive, so this is a 2x2 block holding source columns 1 to 2 and
    // rows 2 to 3.
    RECT r = {1, 2, 3, 4};
    // Done after the surfaces are made and painted, so that the comparison below concerns the blit
    // alone.
    host::ClearJournal();
    ASSERT_EQ(dst->BltFast(5, 6, src, &r, DDBLTFAST_WAIT), DD_OK);
    // The source appears as surf#2 and is the second surface made here, so keep the order of the
    // two Offscreen calls. The final 0x10 is DDBLTFAST_WAIT.
    EXPECT_EQ(host::JournalWith("IDirectDrawSurface::BltFast"),
              (std::vector<std::string>{
                  "IDirectDrawSurface::BltFast(5, 6, surf#2, {1, 2, 3, 4}, 0x10)"}));
    host::Image out = host::SurfaceImage(dst);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 5 && x < 7 && y >= 6 && y < 8;
            // Maps a destination pixel back to its source: (5, 6) comes from (1, 2) and must be
            // 0x100 + 1 + 32 = 0x121. Outside the block the test relies on a new surface reading
            // as zero.
            uint32_t want = inside ? 0x100 + (uint32_t)((x - 5 + 1) + 16 * (y - 6 + 2)) : 0;
            EXPECT_EQ(out.Pixel(x, y), want) << "at " << x << "," << y;
        }
}

TEST_F(StandInBltFast, NoRectangleMeansTheWholeSource) {
    IDirectDrawSurface* dst = Offscreen(4, 4);
    IDirectDrawSurface* src = Offscreen(2, 2);
    Pattern(src, 0x200);
    ASSERT_EQ(dst->BltFast(2, 2, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    host::Image out = host::SurfaceImage(dst);
    EXPECT_EQ(out.Pixel(2, 2), 0x200u);
    // Source pixel (1, 1), which Pattern set to 0x200 + 1 + 16.
    EXPECT_EQ(out.Pixel(3, 3), 0x211u);
    EXPECT_EQ(out.Pixel(1, 1), 0u);
}

struct RectCase {
    // Becomes the suffix of the test's name, so gtest needs it unique and free of spaces and
    // punctuation.
    const char* name;
    DWORD x, y;
    RECT src; // on a 4x4 source, onto an 8x8 destination
    // For anything but DD_OK the test also demands that the destination stay untouched.
    HRESULT want;
};

class StandInBltFastRects : public StandInBltFast,
                            public ::testing::WithParamInterface<RectCase> {};

TEST_P(StandInBltFastRects, RefusesRectanglesOutsideEitherSurface) {
    const RectCase& c = GetParam();
    IDirectDrawSurface* dst = Offscreen(8, 8);
    IDirectDrawSurface* src = Offscreen(4, 4);
    Pattern(src, 0x300);
    // BltFast takes a pointer to a non-const RECT, and the test parameter is const, so it gets a
    // copy.
    RECT r = c.src;
    EXPECT_EQ(dst->BltFast(c.x, c.y, src, &r, DDBLTFAST_WAIT), c.want);
    // A refusal has to come before the first pixel is written: the source holds 0x300 and up, so
    // even a partly clipped copy would show against the zeroed destination.
    if (c.want != DD_OK) {
        host::Image out = host::SurfaceImage(dst);
        for (uint32_t v : out.pixels)
            ASSERT_EQ(v, 0u) << "a refused blit drew";
    }
}

// The first case ends exactly at the destination's edge, 4 + 4 = 8, and is accepted; starting at 5
// would end at 9 and is refused. The far-away x of 0xFFFFFFF0 reads as -16 when taken as signed,
// where a check of the right edge alone, -16 + 4 < 8, would let it through.
INSTANTIATE_TEST_SUITE_P(
    Edges, StandInBltFastRects,
    ::testing::Values(RectCase{"WholeSourceAtTheCorner", 4, 4, {0, 0, 4, 4}, DD_OK},
                      RectCase{"SourcePastTheRight", 0, 0, {1, 0, 5, 4}, DDERR_INVALIDRECT},
                      RectCase{"SourcePastTheBottom", 0, 0, {0, 0, 4, 5}, DDERR_INVALIDRECT},
                      RectCase{"SourceLeftOfZero", 0, 0, {-1, 0, 3, 4}, DDERR_INVALIDRECT},
                      RectCase{"SourceAboveZero", 0, 0, {0, -1, 4, 3}, DDERR_INVALIDRECT},
                      RectCase{"EmptySource", 0, 0, {2, 0, 2, 4}, DDERR_INVALIDRECT},
                      RectCase{"DestinationPastTheRight", 5, 0, {0, 0, 4, 4}, DDERR_INVALIDRECT},
                      RectCase{"DestinationPastTheBottom", 0, 5, {0, 0, 4, 4}, DDERR_INVALIDRECT},
                      RectCase{
                          "DestinationFarAway", 0xFFFFFFF0u, 0, {0, 0, 4, 4}, DDERR_INVALIDRECT}),
    [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

TEST_F(StandInBltFast, TheSourceKeyLeavesOutPixelsInItsRange) {
    IDirectDrawSurface* dst = Offscreen(4, 1);
    IDirectDrawSurface* src = Offscreen(4, 1);
    // A background that is neither zero nor a source value tells a skipped pixel from one written
    // as black.
    host::WriteSurfacePixel(dst, 0, 0, 0x7777);
    host::WriteSurfacePixel(dst, 1, 0, 0x7777);
    host::WriteSurfacePixel(dst, 2, 0, 0x7777);
    host::WriteSurfacePixel(dst, 3, 0, 0x7777);
    const uint32_t srcPixels[4] = {0x10, 0x11, 0x12, 0x13};
    for (int x = 0; x < 4; ++x)
        host::WriteSurfacePixel(src, x, 0, srcPixels[x]);
    // Both ends belong to the range: 0x11 and 0x12 are left out, while their neighbours 0x10 and
    // 0x13 are copied.
    DDCOLORKEY key = {0x11, 0x12};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    DDCOLORKEY seen = {0, 0};
    // Reads the stored key back first, so a key lost in SetColorKey is not mistaken for a fault in
    // the blit.
    ASSERT_TRUE(host::SurfaceSourceKey(src, &seen));
    EXPECT_EQ(seen.dwColorSpaceLowValue, 0x11u);
    EXPECT_EQ(seen.dwColorSpaceHighValue, 0x12u);

    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    host::Image keyed = host::SurfaceImage(dst);
    EXPECT_EQ(keyed.pixels, (std::vector<uint32_t>{0x10, 0x7777, 0x7777, 0x13}));

    // Without the flag the key is not applied.
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    // The same call without the flag also overwrites the two pixels the keyed blit skipped,
    // although the key is still set on the source.
    EXPECT_EQ(host::SurfaceImage(dst).pixels, (std::vector<uint32_t>{0x10, 0x11, 0x12, 0x13}));
}

TEST_F(StandInBltFast, ANullKeyTakesTheKeyAwayAndAKeylessSourceIsCopiedWhole) {
    IDirectDrawSurface* dst = Offscreen(2, 1);
    IDirectDrawSurface* src = Offscreen(2, 1);
    host::WriteSurfacePixel(src, 0, 0, 5);
    host::WriteSurfacePixel(src, 1, 0, 6);
    // With a null second argument the helper is used only for its answer whether a key is set.
    EXPECT_FALSE(host::SurfaceSourceKey(src, nullptr));
    // This key would leave out the first pixel. Had it survived the null call below, the
    // destination would end as {0, 6} rather than {5, 6}.
    DDCOLORKEY key = {5, 5};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_FALSE(host::SurfaceSourceKey(src, nullptr));
    // Asking for a source key when the source has none is not an error; the blit copies every
    // pixel.
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(host::SurfaceImage(dst).pixels, (std::vector<uint32_t>{5, 6}));
}

TEST_F(StandInBltFast, ALostSourceOrDestinationRefusesUntilRestored) {
    IDirectDrawSurface* dst = Offscreen(2, 2);
    IDirectDrawSurface* src = Offscreen(2, 2);
    // Loss is per surface: the source reports it while the destination stays usable, yet a blit
    // that involves the lost one is refused.
    host::LoseSurface(src);
    EXPECT_EQ(src->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(dst->IsLost(), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    DDCOLORKEY key = {0, 0};
    EXPECT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DDERR_SURFACELOST);
    // Restoring the source alone is enough for the blit to succeed again. The contents after
    // Restore are not checked.
    ASSERT_EQ(src->Restore(), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);

    // The source is sound again by now, so the refusal can only come from the destination.
    host::LoseSurface(dst);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
}

TEST_F(StandInBltFast, FaultsAndBusySurfaces) {
    IDirectDrawSurface* dst = Offscreen(2, 2);
    IDirectDrawSurface* src = Offscreen(2, 2);
    // The planned failure is used up by one call: the first blit returns it and the identical
    // second one succeeds.
    host::FailCall("IDirectDrawSurface::BltFast", DDERR_GENERIC);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_GENERIC);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    host::FailCall("IDirectDrawSurface::SetColorKey", DDERR_GENERIC);
    DDCOLORKEY key = {1, 1};
    EXPECT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DDERR_GENERIC);
    // A failed SetColorKey must leave the source without a key, not half-apply the new one.
    EXPECT_FALSE(host::SurfaceSourceKey(src, nullptr));

    // An open device context on the source makes the blit report it busy, even with the WAIT flag.
    // It is given back before the null-source check, so that check does not depend on the busy
    // state.
    HDC dc = nullptr;
    ASSERT_EQ(src->GetDC(&dc), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    src->ReleaseDC(dc);
    EXPECT_EQ(dst->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
}

TEST_F(StandInBltFast, SurfacesOfAReleasedObjectAreMisuse) {
    IDirectDrawSurface* src = Offscreen(2, 2);
    // A second object owns the destination, so that it outlives the release of `dd` and only the
    // source belongs to a dead object.
    IDirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    ASSERT_EQ(other->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = d.dwHeight = 2;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface* dst = nullptr;
    ASSERT_EQ(other->CreateSurface(&d, &dst, nullptr), DD_OK);

    dd->Release();
    // Keeps TearDown from releasing the object a second time. The source stays in `made` and is
    // still released there.
    dd = nullptr;
    host::ClearJournal();
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    // The misuse must be journalled exactly once. The journal was cleared after the release, so
    // only entries from the blit count.
    EXPECT_EQ(host::JournalWith("host: ").size(), 1u);
    // Created directly rather than through Offscreen, so it is not in `made` and the test must
    // release it, before the object that owns it.
    dst->Release();
    other->Release();
}

// ---- every depth against a pixel model: widths on both sides of a whole number of words,
// blocks at every edge, key ranges that reach past what a pixel holds, copies within one
// surface, and the bytes that pad a row ----

constexpr uint8_t kPadding = 0xAB;

// Runs each test once per depth. Surfaces whose padding will be checked must come from Padded,
// since ExpectSurface compares those bytes with kPadding.
class StandInPixelRows : public StandInBltFast, public ::testing::WithParamInterface<int> {
  protected:
    // Reads the parameter, not `bpp`: the base SetUp calls this before `bpp` has been assigned.
    int Depth() const override { return GetParam(); }
    void SetUp() override {
        StandInBltFast::SetUp();
        bpp = GetParam();
        // Shifting a 32-bit one by 32 is undefined, so that depth is spelled out. At 24 bits the
        // result is 0xFFFFFF.
        top = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
    }
    // A surface whose row padding, if any, holds kPadding.
    IDirectDrawSurface* Padded(int w, int h) {
        IDirectDrawSurface* s = Offscreen(w, h);
        ForEachPaddingByte(s, [](uint8_t& b) { b = kPadding; });
        return s;
    }
    // Visits the bytes between the end of a row's pixels and the pitch, by reference, so the same
    // walk serves to fill and to count. A 24-bit row of 5 pixels uses 15 bytes; with a pitch of
    // 16, one byte is visited. The lock is dropped before returning, and a failed assertion leaves
    // only this helper, not the test.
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
    // A picture whose values have differing bytes, with runs of `near - 1 .. near + 3`
    // (masked) of irregular lengths among them, and black and the top value here and there.
    void Paint(IDirectDrawSurface* s, uint32_t near, uint32_t seed) {
        host::Image img = host::SurfaceImage(s);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint32_t hash = ((uint32_t)x * 2654435761u) ^ ((uint32_t)y * 40503u) ^ seed;
                // Folds high bits into the low ones, because the low three choose the kind of
                // pixel below.
                hash ^= hash >> 13;
                // The result depends only on position, `near` and `seed`, so repainting with the
                // same arguments restores the same picture.
                uint32_t v = 0x5A3C21u * (hash | 1);
                if (hash % 8 == 0) v = 0;
                if (hash % 8 == 1) v = top;
                // Three of the eight classes land near the key: with `near` at 0xE9 they give 0xE8
                // to 0xEC, values just below, inside and just above the key ranges the tests use.
                if (hash % 8 >= 2 && hash % 8 <= 4) v = near - 1 + (hash >> 8) % 5;
                host::WriteSurfacePixel(s, x, y, v & top);
            }
    }
    // What a blit of block `r` of `from` to (x, y) over `before` leaves, source values in
    // [low, high] left out when keyed.
    static host::Image Blitted(host::Image before, const host::Image& from, const RECT& r, DWORD x,
                               DWORD y, bool keyed, uint32_t low, uint32_t high) {
        // `before` arrives by value, so writes go to a copy and `from` may be the very image
        // passed as `before`. That is how the model gets overlapping copies right without caring
        // about direction.
        for (int fy = r.top; fy < r.bottom; ++fy)
            for (int fx = r.left; fx < r.right; ++fx) {
                uint32_t v = from.Pixel(fx, fy);
                if (keyed && v >= low && v <= high) continue;
                // There is no bounds check, so the block must fit the destination. For block {2,
                // 1, 5, 3} at (45, 0), source (4, 2) lands at (47, 1), index 1 * 48 + 47 = 95.
                before.pixels[(size_t)(y + (DWORD)(fy - r.top)) * (size_t)before.width + x +
                              (DWORD)(fx - r.left)] = v;
            }
        return before;
    }
    // The surface holds `want`, and the bytes past the end of each row are as they were.
    void ExpectSurface(IDirectDrawSurface* s, const host::Image& want, const std::string& what) {
        host::Image out = host::SurfaceImage(s);
        // Counts the differing pixels so that only the first three are reported; a broken blit
        // would otherwise flood the log.
        int wrong = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x)
                if (out.Pixel(x, y) != want.Pixel(x, y) && wrong++ < 3)
                    ADD_FAILURE() << bpp << " bits, " << what << ": " << std::hex << out.Pixel(x, y)
                                  << " instead of " << want.Pixel(x, y) << std::dec << " at " << x
                                  << "," << y;
        int padding = 0;
        ForEachPaddingByte(s, [&](uint8_t& b) { padding += b != kPadding; });
        EXPECT_EQ(padding, 0) << bpp << " bits, " << what << ": bytes past a row's end written";
    }

    int bpp = 0;
    uint32_t top = 0; // the largest value a pixel holds
};

// Keys, as offsets from a value `k` the pictures hold in runs.
struct KeyCase {
    const char* name;
    // When false, the test passes a null key, which also clears the one left on the shared source
    // by the previous case.
    bool set;      // SetColorKey was called
    bool flag;     // DDBLTFAST_SRCCOLORKEY given
    int lowFromK;  // low = k + lowFromK
    int highFromK; // high = k + highFromK
    // Takes precedence over the two offsets, as does `aboveAll`; both tie the key to the depth's
    // top value instead of to `k`.
    bool pastTop;  // instead: low just below the top value, high past it
    bool aboveAll; // instead: low above every value a pixel holds
};

// EmptyRange has its low end at k + 2 and its high end at k, so no value lies inside and
// everything is copied.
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

// Widths run from 1 to 40 and include 3, 4, 5, 7, 8, 9, 15, 16, 17, 31 and 33. Each block must
// stay inside both surfaces, for the model does not check: {9, 0, 40, 5} at (17, 1) ends exactly
// at column 48 and row 6.
const Block kBlocks[] = {
    {{0, 0, 1, 1}, 0, 0},   {{39, 4, 40, 5}, 47, 5}, {{2, 1, 5, 3}, 45, 0},
    {{0, 0, 4, 5}, 0, 1},   {{36, 0, 40, 5}, 44, 1}, {{1, 1, 6, 4}, 20, 3},
    {{0, 2, 7, 5}, 41, 3},  {{0, 0, 8, 2}, 0, 4},    {{31, 0, 40, 1}, 39, 0},
    {{3, 0, 18, 5}, 33, 0}, {{24, 0, 40, 3}, 0, 3},  {{0, 1, 17, 4}, 31, 2},
    {{9, 0, 40, 5}, 17, 1}, {{0, 0, 33, 5}, 0, 0},   {{0, 0, 40, 5}, 8, 1},
};

TEST_P(StandInPixelRows, KeyedBlitsMatchThePixelModelAtEveryWidthAndEdge) {
    IDirectDrawSurface* src = Padded(40, 5);
    IDirectDrawSurface* dst = Padded(48, 6);
    // Masked to the depth: 0xE9 at 8 bits, 0x07E9 at 16 and 0x0307E9 at 24 and 32.
    const uint32_t k = (0x0102A3u * 3) & top;
    Paint(src, k, 1);
    const host::Image from = host::SurfaceImage(src);

    for (const KeyCase& key : kKeys) {
        uint32_t low = (k + (uint32_t)key.lowFromK) & top;
        uint32_t high = (k + (uint32_t)key.highFromK) & top;
        // At 8 bits the key is 0xFE to 0x106, so 0xFE and 0xFF must be left out. Cutting the high
        // end down to a byte would give 0x06, below the low end, and nothing would match. At 32
        // bits top + 7 would wrap, so the range stops at top.
        if (key.pastTop) {
            low = top - 1;
            high = bpp == 32 ? top : top + 7;
        }
        if (key.aboveAll) {
            if (bpp == 32) continue; // every 32-bit value is a pixel's
            // At 8 bits this is 0x100 to 0x108, which matches no pixel. Masked to a byte it would
            // become 0 to 8 and wrongly drop the black pixels Paint puts in.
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
                // The destination is painted afresh for each blit with a seed other than the
                // source's, and the model is computed from it before the real call changes it.
                Paint(dst, k, 2);
                const host::Image want = Blitted(host::SurfaceImage(dst), from, b.src, b.x, b.y,
                                                 key.set && key.flag, low, high);
                RECT r = b.src;
                ASSERT_EQ(dst->BltFast(b.x, b.y, src, &r, flags), DD_OK) << what;
                EXPECT_EQ(host::JournalWith("IDirectDrawSurface::BltFast").size(),
                          journal ? 1u : 0u);
                ExpectSurface(dst, want, what);
            }
    }
}

// Within one surface the block is copied from the pixels as they were, whichever way it moves
// and however far it overlaps itself.
TEST_P(StandInPixelRows, ACopyWithinOneSurfaceReadsThePixelsAsTheyWere) {
    IDirectDrawSurface* s = Padded(36, 7);
    const uint32_t k = 0x7Bu & top;
    // One step right, left, down and up, two diagonal overlaps, one move clear of its source and
    // one onto itself. Copying the first move pixel by pixel from the left would smear column 0
    // across the row.
    const Block moves[] = {
        {{0, 0, 35, 7}, 1, 0}, {{1, 0, 36, 7}, 0, 0}, {{0, 0, 36, 6}, 0, 1},  {{0, 1, 36, 7}, 0, 0},
        {{2, 1, 19, 5}, 5, 3}, {{9, 3, 30, 7}, 4, 0}, {{0, 0, 17, 3}, 18, 4}, {{3, 2, 20, 6}, 3, 2},
    };
    // The key stays set for the opaque moves too; they differ only in not passing the flag.
    DDCOLORKEY ck = {k, (k + 1) & top};
    ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
    for (bool keyed : {false, true})
        for (const Block& m : moves) {
            const std::string what = std::string(keyed ? "keyed" : "opaque") + " move to " +
                                     std::to_string(m.x) + "," + std::to_string(m.y) + " from " +
                                     std::to_string(m.src.left) + "," + std::to_string(m.src.top);
            Paint(s, k, 3);
            const host::Image before = host::SurfaceImage(s);
            // The same snapshot serves as background and source, so the expected result never
            // reads a pixel the move has already written.
            const host::Image want = Blitted(before, before, m.src, m.x, m.y, keyed,
                                             ck.dwColorSpaceLowValue, ck.dwColorSpaceHighValue);
            RECT r = m.src;
            DWORD flags = DDBLTFAST_WAIT | (keyed ? (DWORD)DDBLTFAST_SRCCOLORKEY : 0u);
            ASSERT_EQ(s->BltFast(m.x, m.y, s, &r, flags), DD_OK) << what;
            ExpectSurface(s, want, what);
        }
}

// Whole surfaces (rows end to end when nothing pads them) and rectangles inside them, with
// values whose bytes are alike and values whose bytes differ; the bits above the depth are
// dropped.
TEST_P(StandInPixelRows, ColourFillsCoverTheRectangleAndNothingElse) {
    // The last value has equal bytes at 8, 16 and 24 bits but not at 32, where its top byte is
    // zero.
    const uint32_t fills[] = {0, 0xFFFFFFFFu, 0x00C0FFEEu, 0x12345678u, 0x00818181u};
    const RECT inner[] = {{0, 0, 0, 0}, {1, 1, 4, 3}, {0, 2, 1, 4}}; // the first: no rectangle
    // A width of 16 makes each row a multiple of four bytes at every depth, while 1, 5 and 17 do
    // so only at 32 bits.
    for (int w : {1, 5, 16, 17}) {
        IDirectDrawSurface* s = Padded(w, 4);
        for (uint32_t fill : fills)
            for (const RECT& r0 : inner) {
                const bool whole = r0.right == 0;
                RECT r = whole ? RECT{0, 0, w, 4}
                               : RECT{r0.left, r0.top, std::min<LONG>(r0.right, w), r0.bottom};
                // At width 1, clipping turns {1, 1, 4, 3} into an empty rectangle, which is
                // skipped rather than passed to Blt.
                if (r.left >= r.right) continue;
                const std::string what = std::to_string(w) + " wide, fill " + std::to_string(fill) +
                                         (whole ? ", whole" : ", inner");
                Paint(s, 0x10, 4);
                host::Image want = host::SurfaceImage(s);
                // The model keeps only the bits the depth holds: 0x00C0FFEE becomes 0xEE at 8 bits
                // and 0xFFEE at 16.
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x)
                        want.pixels[(size_t)y * (size_t)w + (size_t)x] = fill & top;
                DDBLTFX fx;
                memset(&fx, 0, sizeof fx);
                fx.dwSize = sizeof fx;
                fx.dwFillColor = fill;
                // A null destination rectangle asks for the whole surface, a separate case from
                // passing one that covers it.
                ASSERT_EQ(s->Blt(whole ? nullptr : &r, nullptr, nullptr,
                                 DDBLT_COLORFILL | DDBLT_WAIT, &fx),
                          DD_OK)
                    << what;
                ExpectSurface(s, want, what);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, StandInPixelRows, ::testing::Values(8, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Gives names such as 24Bits, so a failing depth can be picked out
                             // with a test filter.
                             return std::to_string(info.param) + "Bits";
                         });

} // namespace
