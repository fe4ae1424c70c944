// The stand-in's fast blit, source colour keys and single lost surfaces: what the image
// slots rely on.
#include "tests/support/fixture.h"
#include "tests/support/surfaces.h"

#include <cstring>

namespace {

class StandInBltFast : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override {
        for (IDirectDrawSurface* s : made)
            s->Release();
        if (dd) dd->Release();
    }
    IDirectDrawSurface* Offscreen(int w, int h) {
        IDirectDrawSurface* s = testing_support::MakeOffscreen(dd, w, h, DDSCAPS_SYSTEMMEMORY);
        made.push_back(s);
        return s;
    }
    // Every pixel of a surface set to value + x + 16 * y, so each source pixel is recognisable.
    void Pattern(IDirectDrawSurface* s, uint32_t base) {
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
    RECT r = {1, 2, 3, 4};
    host::ClearJournal();
    ASSERT_EQ(dst->BltFast(5, 6, src, &r, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(host::JournalWith("IDirectDrawSurface::BltFast"),
              (std::vector<std::string>{
                  "IDirectDrawSurface::BltFast(5, 6, surf#2, {1, 2, 3, 4}, 0x10)"}));
    host::Image out = host::SurfaceImage(dst);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 5 && x < 7 && y >= 6 && y < 8;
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
    EXPECT_EQ(out.Pixel(3, 3), 0x211u);
    EXPECT_EQ(out.Pixel(1, 1), 0u);
}

struct RectCase {
    const char* name;
    DWORD x, y;
    RECT src; // on a 4x4 source, onto an 8x8 destination
    HRESULT want;
};

class StandInBltFastRects : public StandInBltFast,
                            public ::testing::WithParamInterface<RectCase> {};

TEST_P(StandInBltFastRects, RefusesRectanglesOutsideEitherSurface) {
    const RectCase& c = GetParam();
    IDirectDrawSurface* dst = Offscreen(8, 8);
    IDirectDrawSurface* src = Offscreen(4, 4);
    Pattern(src, 0x300);
    RECT r = c.src;
    EXPECT_EQ(dst->BltFast(c.x, c.y, src, &r, DDBLTFAST_WAIT), c.want);
    if (c.want != DD_OK) {
        host::Image out = host::SurfaceImage(dst);
        for (uint32_t v : out.pixels)
            ASSERT_EQ(v, 0u) << "a refused blit drew";
    }
}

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
    host::WriteSurfacePixel(dst, 0, 0, 0x7777);
    host::WriteSurfacePixel(dst, 1, 0, 0x7777);
    host::WriteSurfacePixel(dst, 2, 0, 0x7777);
    host::WriteSurfacePixel(dst, 3, 0, 0x7777);
    const uint32_t srcPixels[4] = {0x10, 0x11, 0x12, 0x13};
    for (int x = 0; x < 4; ++x)
        host::WriteSurfacePixel(src, x, 0, srcPixels[x]);
    DDCOLORKEY key = {0x11, 0x12};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    DDCOLORKEY seen = {0, 0};
    ASSERT_TRUE(host::SurfaceSourceKey(src, &seen));
    EXPECT_EQ(seen.dwColorSpaceLowValue, 0x11u);
    EXPECT_EQ(seen.dwColorSpaceHighValue, 0x12u);

    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    host::Image keyed = host::SurfaceImage(dst);
    EXPECT_EQ(keyed.pixels, (std::vector<uint32_t>{0x10, 0x7777, 0x7777, 0x13}));

    // Without the flag the key is not applied.
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(host::SurfaceImage(dst).pixels, (std::vector<uint32_t>{0x10, 0x11, 0x12, 0x13}));
}

TEST_F(StandInBltFast, ANullKeyTakesTheKeyAwayAndAKeylessSourceIsCopiedWhole) {
    IDirectDrawSurface* dst = Offscreen(2, 1);
    IDirectDrawSurface* src = Offscreen(2, 1);
    host::WriteSurfacePixel(src, 0, 0, 5);
    host::WriteSurfacePixel(src, 1, 0, 6);
    EXPECT_FALSE(host::SurfaceSourceKey(src, nullptr));
    DDCOLORKEY key = {5, 5};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_FALSE(host::SurfaceSourceKey(src, nullptr));
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(host::SurfaceImage(dst).pixels, (std::vector<uint32_t>{5, 6}));
}

TEST_F(StandInBltFast, ALostSourceOrDestinationRefusesUntilRestored) {
    IDirectDrawSurface* dst = Offscreen(2, 2);
    IDirectDrawSurface* src = Offscreen(2, 2);
    host::LoseSurface(src);
    EXPECT_EQ(src->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(dst->IsLost(), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    DDCOLORKEY key = {0, 0};
    EXPECT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DDERR_SURFACELOST);
    ASSERT_EQ(src->Restore(), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);

    host::LoseSurface(dst);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
}

TEST_F(StandInBltFast, FaultsAndBusySurfaces) {
    IDirectDrawSurface* dst = Offscreen(2, 2);
    IDirectDrawSurface* src = Offscreen(2, 2);
    host::FailCall("IDirectDrawSurface::BltFast", DDERR_GENERIC);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_GENERIC);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DD_OK);
    host::FailCall("IDirectDrawSurface::SetColorKey", DDERR_GENERIC);
    DDCOLORKEY key = {1, 1};
    EXPECT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DDERR_GENERIC);
    EXPECT_FALSE(host::SurfaceSourceKey(src, nullptr));

    HDC dc = nullptr;
    ASSERT_EQ(src->GetDC(&dc), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    src->ReleaseDC(dc);
    EXPECT_EQ(dst->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
}

TEST_F(StandInBltFast, SurfacesOfAReleasedObjectAreMisuse) {
    IDirectDrawSurface* src = Offscreen(2, 2);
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
    dd = nullptr;
    host::ClearJournal();
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(host::JournalWith("host: ").size(), 1u);
    dst->Release();
    other->Release();
}

} // namespace
