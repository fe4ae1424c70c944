// The stand-in's DirectDraw and GDI model: what the display code relies on.
#include "tests/support/fixture.h"
#include "tests/support/surfaces.h"
#include "tests/support/windows.h"

#include <cstring>

namespace {

class StandInDDraw : public HostTest {
  protected:
    // A DirectDraw object at the normal cooperative level, no window.
    IDirectDraw* MakeNormal() {
        IDirectDraw* dd = nullptr;
        EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        return dd;
    }
    IDirectDrawSurface* Offscreen(IDirectDraw* dd, int w, int h) {
        return testing_support::MakeOffscreen(dd, w, h);
    }
    IDirectDrawSurface* Primary(IDirectDraw* dd) {
        DDSURFACEDESC d;
        memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }
};

struct EnumSeen {
    std::vector<std::string> descriptions;
    std::vector<bool> nullGuid;
    int stopAfter = 100;
};

BOOL WINAPI Collect(GUID* guid, LPSTR description, LPSTR, LPVOID context) {
    auto* seen = static_cast<EnumSeen*>(context);
    seen->descriptions.push_back(description);
    seen->nullGuid.push_back(guid == nullptr);
    return (int)seen->descriptions.size() < seen->stopAfter;
}

TEST_F(StandInDDraw, EnumerationOffersTheDriversInOrderAndStopsWhenAsked) {
    host::DisplayDriver a, b, c;
    a.description = "A";
    a.primary = true;
    b.description = "B";
    c.description = "C";
    host::SetDisplayDrivers({a, b, c});
    EnumSeen all;
    EXPECT_EQ(DirectDrawEnumerateA(Collect, &all), DD_OK);
    EXPECT_EQ(all.descriptions, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(all.nullGuid, (std::vector<bool>{true, false, false}));
    EnumSeen two;
    two.stopAfter = 2;
    DirectDrawEnumerateA(Collect, &two);
    EXPECT_EQ(two.descriptions.size(), 2u);
}

BOOL WINAPI CreateEach(GUID* guid, LPSTR, LPSTR, LPVOID context) {
    auto* results = static_cast<std::vector<HRESULT>*>(context);
    IDirectDraw* dd = nullptr;
    HRESULT hr = DirectDrawCreate(guid, &dd, nullptr);
    results->push_back(hr);
    if (dd) {
        DDCAPS caps;
        memset(&caps, 0, sizeof caps);
        caps.dwSize = sizeof caps;
        EXPECT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
        results->push_back((HRESULT)caps.dwCaps);
        results->push_back((HRESULT)caps.ddsCaps.dwCaps);
        dd->Release();
    }
    return TRUE;
}

TEST_F(StandInDDraw, EachDriverIsCreatedWithItsCapsOrItsFailure) {
    host::DisplayDriver a, b;
    a.description = "A";
    a.caps = DDCAPS_3D;
    a.surfaceCaps = DDSCAPS_TEXTURE;
    b.description = "B";
    b.createResult = DDERR_GENERIC;
    host::SetDisplayDrivers({a, b});
    std::vector<HRESULT> results;
    DirectDrawEnumerateA(CreateEach, &results);
    EXPECT_EQ(results, (std::vector<HRESULT>{DD_OK, DDCAPS_3D, DDSCAPS_TEXTURE, DDERR_GENERIC}));
    EXPECT_EQ(host::LiveObjects(), 0);
}

TEST_F(StandInDDraw, TheDefaultDeviceIsThePrimaryDriverAndCanBeMadeToFail) {
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    DDCAPS caps;
    memset(&caps, 0, sizeof caps);
    caps.dwSize = sizeof caps;
    dd->GetCaps(&caps, nullptr);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_3D);
    EXPECT_TRUE(caps.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
    EXPECT_EQ(host::LiveObjectList(), (std::vector<std::string>{"DirectDraw#1"}));
    dd->Release();

    host::FailCall("DirectDrawCreate", DDERR_GENERIC);
    dd = reinterpret_cast<IDirectDraw*>(1);
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DDERR_GENERIC);
    EXPECT_EQ(dd, nullptr);
    EXPECT_EQ(host::LiveObjects(), 0);
}

TEST_F(StandInDDraw, CallsAreJournaledWithTheirArguments) {
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* s = Offscreen(dd, 64, 32);
    RECT r = {1, 2, 3, 4};
    DDBLTFX fx;
    memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1F;
    s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    s->Release();
    dd->Release();
    EXPECT_EQ(host::Journal(),
              (std::vector<std::string>{
                  "DirectDrawCreate(0)",
                  "IDirectDraw::SetCooperativeLevel(0, 0x8)",
                  "IDirectDraw::CreateSurface({flags 0x7, caps 0x40, 64x32})",
                  "IDirectDrawSurface::Blt({1, 2, 3, 4}, 0, 0, 0x1000400, {fill 0x1f})",
                  "IDirectDrawSurface::Release()",
                  "IDirectDraw::Release()",
              }));
}

TEST_F(StandInDDraw, OffscreenSurfacesTakeTheDisplayDepthAndLockGivesTheirMemory) {
    for (int bpp : {8, 16, 24, 32}) {
        host::Reset();
        host::SetDesktop(800, 600, bpp);
        IDirectDraw* dd = MakeNormal();
        IDirectDrawSurface* s = Offscreen(dd, 5, 3);
        host::WriteSurfacePixel(s, 0, 0,
                                0x123456u & ((bpp == 32) ? 0xFFFFFFFFu : ((1u << bpp) - 1)));
        DDSURFACEDESC d;
        memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK) << bpp;
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, (DWORD)bpp);
        EXPECT_EQ(d.dwWidth, 5u);
        EXPECT_EQ(d.dwHeight, 3u);
        EXPECT_GE(d.lPitch, 5 * bpp / 8);
        EXPECT_EQ(*static_cast<uint8_t*>(d.lpSurface), 0x56) << bpp;
        EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACEBUSY);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
        s->Release();
        dd->Release();
        EXPECT_EQ(host::LiveObjects(), 0);
    }
}

TEST_F(StandInDDraw, SixteenBitPixelsAre565) {
    host::SetDesktop(640, 480, 16);
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* s = Offscreen(dd, 4, 4);
    DDPIXELFORMAT pf;
    memset(&pf, 0, sizeof pf);
    pf.dwSize = sizeof pf;
    ASSERT_EQ(s->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRBitMask, 0xF800u);
    EXPECT_EQ(pf.dwGBitMask, 0x07E0u);
    EXPECT_EQ(pf.dwBBitMask, 0x001Fu);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    SetPixel(dc, 1, 1, RGB(255, 0, 0));
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(host::SurfaceImage(s).Pixel(1, 1), 0xF800u);
    s->Release();
    dd->Release();
}

TEST_F(StandInDDraw, ASurfaceDeviceContextDrawsOnItsPixelsWithinTheSelectedClip) {
    host::SetDesktop(640, 480, 32);
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* s = Offscreen(dd, 10, 10);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    HDC again = nullptr;
    EXPECT_EQ(s->GetDC(&again), DDERR_DCALREADYCREATED);
    DDSURFACEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACEBUSY);

    HRGN rgn = CreateRectRgn(2, 2, 5, 5);
    EXPECT_EQ(SelectClipRgn(dc, rgn), SIMPLEREGION);
    DeleteObject(rgn); // the DC keeps its own copy
    EXPECT_EQ(SetPixel(dc, 1, 1, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 4, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(1, 2, 3));
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(SetPixel(dc, 1, 1, RGB(9, 8, 7)), RGB(9, 8, 7));
    EXPECT_EQ(SetROP2(dc, R2_BLACK), R2_COPYPEN);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(host::SurfaceImage(s).Pixel(4, 4), 0x010203u);
    EXPECT_EQ(host::SurfaceImage(s).Pixel(1, 1), 0x090807u);
    s->Release();
    dd->Release();
    EXPECT_EQ(host::LiveObjects(), 0);
}

TEST_F(StandInDDraw, BltStretchesTheSourceIntoTheDestinationRectangle) {
    host::SetDesktop(640, 480, 32);
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* src = Offscreen(dd, 2, 2);
    IDirectDrawSurface* dst = Offscreen(dd, 8, 8);
    host::WriteSurfacePixel(src, 0, 0, 0x111111);
    host::WriteSurfacePixel(src, 1, 0, 0x222222);
    host::WriteSurfacePixel(src, 0, 1, 0x333333);
    host::WriteSurfacePixel(src, 1, 1, 0x444444);
    RECT r = {2, 2, 6, 6};
    ASSERT_EQ(dst->Blt(&r, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    host::Image img = host::SurfaceImage(dst);
    EXPECT_EQ(img.Pixel(2, 2), 0x111111u);
    EXPECT_EQ(img.Pixel(3, 3), 0x111111u);
    EXPECT_EQ(img.Pixel(4, 2), 0x222222u);
    EXPECT_EQ(img.Pixel(5, 5), 0x444444u);
    EXPECT_EQ(img.Pixel(2, 5), 0x333333u);
    EXPECT_EQ(img.Pixel(1, 1), 0u);
    EXPECT_EQ(img.Pixel(6, 6), 0u);
    RECT outside = {4, 4, 9, 9};
    EXPECT_EQ(dst->Blt(&outside, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    src->Release();
    dst->Release();
    dd->Release();
}

TEST_F(StandInDDraw, AWindowedPrimaryIsTheDesktop) {
    host::SetDesktop(320, 200, 16);
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* p = Primary(dd);
    DDSURFACEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    p->GetSurfaceDesc(&d);
    EXPECT_EQ(d.dwWidth, 320u);
    EXPECT_EQ(d.dwHeight, 200u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    IDirectDrawSurface* second = nullptr;
    DDSURFACEDESC again = d;
    again.dwFlags = DDSD_CAPS;
    again.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    EXPECT_EQ(dd->CreateSurface(&again, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    DDBLTFX fx;
    memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x07E0;
    ASSERT_EQ(p->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    host::Image screen = host::ScreenImage();
    EXPECT_EQ(screen.width, 320);
    EXPECT_EQ(screen.Pixel(319, 199), 0x07E0u);
    EXPECT_EQ(screen.Color(0, 0), RGB(0, 252, 0));
    p->Release();
    dd->Release();
}

TEST_F(StandInDDraw, ANewSurfaceNeedsACooperativeLevel) {
    IDirectDraw* dd = nullptr;
    DirectDrawCreate(nullptr, &dd, nullptr);
    DDSURFACEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_FULLSCREEN),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
    dd->Release();
}

TEST_F(StandInDDraw, TakingTheDisplayLosesEverySurfaceUntilItIsGivenBack) {
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* p = Primary(dd);
    IDirectDrawSurface* s = Offscreen(dd, 4, 4);
    EXPECT_EQ(p->IsLost(), DD_OK);
    host::TakeDisplay();
    EXPECT_EQ(p->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    HDC dc = nullptr;
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(p->Restore(), DDERR_WRONGMODE);
    host::GiveBackDisplay();
    EXPECT_EQ(p->Restore(), DD_OK);
    EXPECT_EQ(p->IsLost(), DD_OK);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST); // each surface is restored on its own

    host::TakeDisplay();
    host::GiveBackDisplay();
    host::SetSurfaceRestoreFails(true);
    EXPECT_EQ(p->Restore(), DDERR_WRONGMODE);
    s->Release();
    p->Release();
    dd->Release();
}

// What a focus window's procedure saw, in short: the activation messages, and WM_SIZE with
// whether the watched surface was lost at that moment.
std::vector<std::string> g_seen;
IDirectDrawSurface* g_watch = nullptr;

LRESULT CALLBACK FocusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    char line[96] = "";
    if (msg == WM_QUERYNEWPALETTE) snprintf(line, sizeof line, "QUERYNEWPALETTE");
    if (msg == WM_ACTIVATEAPP) snprintf(line, sizeof line, "ACTIVATEAPP %d", (int)wParam);
    if (msg == WM_ACTIVATE)
        snprintf(line, sizeof line, "ACTIVATE %d %d", LOWORD(wParam), HIWORD(wParam));
    if (msg == WM_SIZE)
        snprintf(line, sizeof line, "SIZE %d %dx%d%s", (int)wParam, LOWORD(lParam), HIWORD(lParam),
                 g_watch && g_watch->IsLost() != DD_OK ? " lost" : "");
    if (line[0]) g_seen.push_back(line);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string ModeText(const host::ScreenMode& m) {
    return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bpp);
}

TEST_F(StandInDDraw, AnExclusiveProgramLeavesAndComesBackAsEachPlatformDoes) {
    struct Row {
        const char* name;
        host::Platform platform;
        int bpp;
        std::vector<std::string> leaving;
        std::vector<std::string> back;
        bool iconicAfter;
    };
    const Row rows[] = {
        {"Windows",
         host::Platform::Windows,
         16,
         {"ACTIVATE 0 0", "SIZE 1 0x0 lost", "ACTIVATEAPP 0"},
         {"SIZE 0 640x480 lost", "ACTIVATEAPP 1", "ACTIVATE 1 0"},
         false},
        // On a palette display Windows asks for the palette first.
        {"Windows, 8-bit",
         host::Platform::Windows,
         8,
         {"ACTIVATE 0 0", "SIZE 1 0x0 lost", "ACTIVATEAPP 0"},
         {"QUERYNEWPALETTE", "SIZE 0 640x480 lost", "ACTIVATEAPP 1", "ACTIVATE 1 0"},
         false},
        // Wine sizes the window to the desktop before the memory goes, and leaves it
        // minimised when it comes back.
        {"Wine",
         host::Platform::Wine,
         16,
         {"ACTIVATE 0 0", "SIZE 0 1024x768", "SIZE 1 0x0 lost", "ACTIVATEAPP 0"},
         {"QUERYNEWPALETTE", "ACTIVATEAPP 1", "ACTIVATE 1 1"},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::Reset();
        host::SetPlatform(row.platform);
        host::SetDesktop(1024, 768, row.bpp);
        HWND w = testing_support::MakeWindow("Focus", FocusProc, "f", WS_POPUP | WS_VISIBLE, 10, 20,
                                             320, 200);
        ASSERT_NE(w, nullptr);
        IDirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        g_seen.clear();
        g_watch = nullptr;
        // A mode change sizes the focus window to the new screen and the metrics follow.
        ASSERT_EQ(dd->SetDisplayMode(640, 480, row.bpp), DD_OK);
        EXPECT_EQ(g_seen, std::vector<std::string>{"SIZE 0 640x480"});
        RECT r;
        GetWindowRect(w, &r);
        EXPECT_EQ(r.left * 1000 + r.top, 0);
        EXPECT_EQ(r.right * 1000 + r.bottom, 640480);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
        IDirectDrawSurface* primary = Primary(dd);
        IDirectDrawSurface* system = testing_support::MakeOffscreen(dd, 4, 4, DDSCAPS_SYSTEMMEMORY);
        ASSERT_NE(system, nullptr);
        g_watch = primary;

        g_seen.clear();
        host::SwitchAway();
        EXPECT_EQ(g_seen, row.leaving);
        EXPECT_EQ(ModeText(host::CurrentScreenMode()), "1024x768x" + std::to_string(row.bpp));
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
        EXPECT_TRUE(IsIconic(w));
        EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(system->IsLost(), DD_OK); // system memory stays

        host::TakeDisplay();
        EXPECT_EQ(ModeText(host::CurrentScreenMode()), "800x600x16");
        EXPECT_TRUE(IsIconic(w)); // another program's mode leaves the window alone
        g_seen.clear();
        host::GiveBackDisplay();
        EXPECT_EQ(g_seen, row.back);
        EXPECT_EQ(ModeText(host::CurrentScreenMode()), "640x480x" + std::to_string(row.bpp));
        EXPECT_EQ(IsIconic(w) != FALSE, row.iconicAfter);
        EXPECT_EQ(GetActiveWindow(), w);
        EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST); // until the program restores it
        EXPECT_EQ(primary->Restore(), DD_OK);
        EXPECT_EQ(system->IsLost(), DD_OK);
        g_watch = nullptr;
        system->Release();
        primary->Release();
        dd->Release();
    }
}

TEST_F(StandInDDraw, ALostSurfaceRefusesAPalette) {
    host::SetDesktop(1024, 768, 8);
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* p = Primary(dd);
    PALETTEENTRY entries[256] = {};
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries, &pal, nullptr), DD_OK);
    host::LoseSurface(p);
    EXPECT_EQ(p->SetPalette(pal), DDERR_SURFACELOST);
    ASSERT_EQ(p->Restore(), DD_OK);
    EXPECT_EQ(p->SetPalette(pal), DD_OK);
    pal->Release();
    p->Release();
    dd->Release();
}

TEST_F(StandInDDraw, ASurfaceOfAReleasedDirectDrawObjectFailsAndTheUseIsJournaled) {
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* s = Offscreen(dd, 4, 4);
    dd->Release();
    EXPECT_EQ(host::LiveObjectList(), (std::vector<std::string>{"Surface#1"}));
    host::ClearJournal();
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(host::JournalWith("host: "),
              (std::vector<std::string>{
                  "host: surf#1 of released dd#1 used by IDirectDrawSurface::IsLost"}));
    s->Release();
    EXPECT_EQ(host::LiveObjects(), 0);
}

TEST_F(StandInDDraw, ClippersAndPalettesLiveWhileASurfaceHoldsThem) {
    host::SetDesktop(640, 480, 8);
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* p = Primary(dd);
    IDirectDrawClipper* clip = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clip, nullptr), DD_OK);
    EXPECT_EQ(p->SetClipper(clip), DD_OK);
    std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 0, 0, 0});
    entries[10] = PALETTEENTRY{10, 20, 30, 0};
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries.data(), &pal, nullptr), DD_OK);
    EXPECT_EQ(p->SetPalette(pal), DD_OK);
    EXPECT_EQ(host::ScreenImage().palette[10].peBlue, 30);
    clip->Release();
    pal->Release();
    EXPECT_EQ(host::LiveObjectList(),
              (std::vector<std::string>{"Clipper#1", "DDPalette#1", "DirectDraw#1", "Surface#1"}));
    p->Release();
    EXPECT_EQ(host::LiveObjectList(), (std::vector<std::string>{"DirectDraw#1"}));
    dd->Release();
}

TEST_F(StandInDDraw, APaletteCannotBeAttachedToASurfaceWithoutIndexedPixels) {
    host::SetDesktop(640, 480, 16);
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* p = Primary(dd);
    std::vector<PALETTEENTRY> entries(256, PALETTEENTRY{0, 0, 0, 0});
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT, entries.data(), &pal, nullptr), DD_OK);
    EXPECT_EQ(p->SetPalette(pal), DDERR_INVALIDPIXELFORMAT);
    p->Release();
    EXPECT_EQ(host::LiveObjectList(), (std::vector<std::string>{"DDPalette#1", "DirectDraw#1"}));
    pal->Release();
    dd->Release();
}

TEST_F(StandInDDraw, TheScreenReportsTheDesktopDepthAndItsSystemPaletteOnlyAt8Bits) {
    host::SetDesktop(640, 480, 24);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    PALETTEENTRY entries[256];
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries), 0u);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    host::SetDesktop(640, 480, 8);
    std::vector<PALETTEENTRY> sys = host::DefaultSystemPalette();
    sys[5].peFlags = 0x7;
    host::SetSystemPalette(sys);
    screen = GetDC(nullptr);
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries), 256u);
    EXPECT_EQ(entries[255].peRed, 255);
    EXPECT_EQ(entries[1].peRed, 128);
    EXPECT_EQ(entries[5].peFlags, 0x7);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(host::LiveObjects(), 0);
}

TEST_F(StandInDDraw, RegionsAreObjectsUntilDeleted) {
    HRGN r = CreateRectRgn(0, 0, 10, 10);
    EXPECT_EQ(host::LiveObjectList(), (std::vector<std::string>{"Region#1"}));
    EXPECT_TRUE(DeleteObject(r));
    EXPECT_FALSE(DeleteObject(r));
    EXPECT_EQ(host::LiveObjects(), 0);
}

TEST_F(StandInDDraw, InjectedFaultsLeaveNothingMade) {
    IDirectDraw* dd = MakeNormal();
    const char* calls[] = {"IDirectDraw::CreateSurface", "IDirectDraw::CreateClipper",
                           "IDirectDraw::CreatePalette"};
    for (const char* call : calls)
        host::FailCall(call, DDERR_OUTOFMEMORY);
    DDSURFACEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_OUTOFMEMORY);
    IDirectDrawClipper* c = nullptr;
    EXPECT_EQ(dd->CreateClipper(0, &c, nullptr), DDERR_OUTOFMEMORY);
    PALETTEENTRY e[256] = {};
    IDirectDrawPalette* p = nullptr;
    EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT, e, &p, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_TRUE(s == nullptr && c == nullptr && p == nullptr);
    EXPECT_EQ(host::LiveObjectList(), (std::vector<std::string>{"DirectDraw#1"}));
    dd->Release();
}

TEST_F(StandInDDraw, CallsOutsideTheModelAbort) {
    IDirectDraw* dd = MakeNormal();
    IDirectDrawSurface* s = Offscreen(dd, 4, 4);
    EXPECT_DEATH(s->BltFast(0, 0, s, nullptr, DDBLTFAST_DESTCOLORKEY),
                 "IDirectDrawSurface::BltFast: flags 0x2 are not modelled");
    s->Release();
    dd->Release();
}

// Exclusive mode, flip chains and clippers need a window.
class StandInDDrawWindowed : public StandInDDraw {
  protected:
    HWND MakeWindow(DWORD style, int x, int y, int w, int h) {
        return testing_support::MakeWindow("DDrawTest", testing_support::PaintingProc, "t", style,
                                           x, y, w, h);
    }
    IDirectDraw* MakeExclusive(HWND wnd, DWORD flags = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) {
        IDirectDraw* dd = nullptr;
        EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        EXPECT_EQ(dd->SetCooperativeLevel(wnd, flags), DD_OK);
        return dd;
    }
    IDirectDrawSurface* FlipChain(IDirectDraw* dd, DWORD backBuffers = 1) {
        DDSURFACEDESC d;
        memset(&d, 0, sizeof d);
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        d.dwBackBufferCount = backBuffers;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }
    static IDirectDrawSurface* BackOf(IDirectDrawSurface* front) {
        DDSCAPS caps = {DDSCAPS_BACKBUFFER};
        IDirectDrawSurface* back = nullptr;
        EXPECT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
        return back;
    }
};

TEST_F(StandInDDrawWindowed, ADisplayModeNeedsTheExclusiveLevelAndModeXMustBeAllowed) {
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    IDirectDraw* dd = MakeExclusive(wnd);
    EXPECT_EQ(dd->SetDisplayMode(320, 240, 8), DDERR_UNSUPPORTEDMODE);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 15), DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    EXPECT_EQ(host::CurrentScreenMode().width, 640);
    IDirectDraw* other = nullptr;
    DirectDrawCreate(nullptr, &other, nullptr);
    EXPECT_EQ(other->SetCooperativeLevel(wnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DDERR_EXCLUSIVEMODEALREADYSET);
    other->Release();
    EXPECT_EQ(dd->SetCooperativeLevel(wnd, DDSCL_ALLOWMODEX | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(320, 240, 8), DD_OK);
    EXPECT_EQ(host::CurrentScreenMode().bpp, 8);
    EXPECT_EQ(dd->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(host::CurrentScreenMode().width, 1024);
    dd->Release();
}

// The exclusive level puts a visible focus window on top to stay; Wine takes that back with
// the level, Windows leaves it to the program. A hidden window is left as it is.
TEST_F(StandInDDrawWindowed, TheExclusiveLevelMakesItsVisibleWindowTopmost) {
    struct Case {
        const char* name;
        host::Platform platform;
        DWORD style;
        bool exclusive, normal; // topmost at each level
    };
    const Case cases[] = {
        {"Windows", host::Platform::Windows, WS_POPUP | WS_VISIBLE, true, true},
        {"Wine", host::Platform::Wine, WS_POPUP | WS_VISIBLE, true, false},
        {"a hidden window", host::Platform::Windows, WS_POPUP, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Reset();
        host::SetPlatform(c.platform);
        HWND wnd = MakeWindow(c.style, 0, 0, 100, 100);
        auto topmost = [wnd] { return (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
        IDirectDraw* dd = MakeExclusive(wnd);
        EXPECT_EQ(topmost(), c.exclusive);
        ASSERT_EQ(dd->SetCooperativeLevel(wnd, DDSCL_NORMAL), DD_OK);
        EXPECT_EQ(topmost(), c.normal);
        dd->Release();
        DestroyWindow(wnd);
    }
}

// A planar desktop reports its bits per plane; the modes DirectDraw sets are packed pixels,
// and the desktop's planes are back with its mode.
TEST_F(StandInDDrawWindowed, APlanarDesktopReportsItsPlanesUntilAModeIsSet) {
    host::SetDesktop(1024, 768, 16, 2);
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    auto caps = [] {
        HDC screen = GetDC(nullptr);
        std::string out = std::to_string(GetDeviceCaps(screen, PLANES)) + "x" +
                          std::to_string(GetDeviceCaps(screen, BITSPIXEL));
        ReleaseDC(nullptr, screen);
        return out;
    };
    EXPECT_EQ(caps(), "2x8");
    IDirectDraw* dd = MakeExclusive(wnd);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    EXPECT_EQ(caps(), "1x16");
    ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(caps(), "2x8");
    dd->Release();
}

// The exclusive level stays with the object that has it while any of its interfaces lives: a
// Direct3D interface queried from it keeps it after its IDirectDraw is released. Windows refuses
// the level to a second object until that interface goes too; Wine hands it on at once.
TEST_F(StandInDDrawWindowed, TheExclusiveLevelStaysWithAnObjectWhileItsDirect3DLives) {
    for (host::Platform platform : {host::Platform::Windows, host::Platform::Wine}) {
        const bool windows = platform == host::Platform::Windows;
        SCOPED_TRACE(windows ? "Windows" : "Wine");
        SetUp();
        host::SetPlatform(platform);
        HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        IDirectDraw* first = MakeExclusive(wnd);
        IDirect3D2* d3d = nullptr;
        ASSERT_EQ(first->QueryInterface(IID_IDirect3D2, (void**)&d3d), DD_OK);
        EXPECT_EQ(first->Release(), 1u) << "the Direct3D interface holds the object";
        IDirectDraw* second = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &second, nullptr), DD_OK);
        EXPECT_EQ(second->SetCooperativeLevel(wnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
                  windows ? DDERR_EXCLUSIVEMODEALREADYSET : DD_OK);
        EXPECT_EQ(host::ExclusiveObject(), windows ? "dd#1" : "dd#2");
        EXPECT_EQ(second->SetDisplayMode(640, 480, 16), windows ? DDERR_NOEXCLUSIVEMODE : DD_OK);
        d3d->Release(); // the first object goes with its last interface
        EXPECT_EQ(host::ExclusiveObject(), windows ? "0" : "dd#2");
        EXPECT_EQ(second->SetCooperativeLevel(wnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        EXPECT_EQ(second->SetDisplayMode(640, 480, 16), DD_OK);
        EXPECT_EQ(host::ExclusiveObject(), "dd#2");
        second->Release();
        EXPECT_EQ(host::ExclusiveObject(), "0");
        EXPECT_EQ(host::CurrentScreenMode().width, 1024) << "the desktop's mode is back";
    }
}

TEST_F(StandInDDrawWindowed, AModeChangeLosesSurfacesAndReleasingTheObjectRestoresTheDesktop) {
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    IDirectDraw* dd = MakeExclusive(wnd);
    IDirectDrawSurface* s = Offscreen(dd, 4, 4);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 32), DD_OK);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->Restore(), DDERR_WRONGMODE); // made for 16 bits
    s->Release();
    dd->Release();
    host::ScreenMode m = host::CurrentScreenMode();
    EXPECT_EQ(m.width, 1024);
    EXPECT_EQ(m.bpp, 16);
}

TEST_F(StandInDDrawWindowed, FlipShowsTheBackBufferAndSwapsTheMemory) {
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    IDirectDraw* dd = MakeExclusive(wnd);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    IDirectDrawSurface* front = FlipChain(dd);
    IDirectDrawSurface* back = BackOf(front);
    host::WriteSurfacePixel(back, 3, 4, 0x1234);
    host::WriteSurfacePixel(front, 3, 4, 0x0042);
    EXPECT_EQ(host::ScreenImage().Pixel(3, 4), 0x0042u);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(host::ScreenImage().Pixel(3, 4), 0x1234u);
    EXPECT_EQ(host::SurfaceImage(back).Pixel(3, 4), 0x0042u);
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    // The GDI surface (the memory first on screen) comes to the front again.
    EXPECT_EQ(dd->FlipToGDISurface(), DD_OK);
    EXPECT_EQ(host::ScreenImage().Pixel(3, 4), 0x0042u);

    host::TakeDisplay();
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    host::GiveBackDisplay();
    EXPECT_EQ(front->Restore(), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK); // restoring the front restores its chain

    back->Release();
    EXPECT_EQ(host::LiveObjectList().size(), 4u); // window, dd, front and back
    front->Release();
    EXPECT_EQ(host::LiveObjectList(), (std::vector<std::string>{"DirectDraw#1", "Window#1"}));
    dd->Release();
}

TEST_F(StandInDDrawWindowed, AFlipChainNeedsTheExclusiveLevel) {
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    IDirectDraw* dd = nullptr;
    DirectDrawCreate(nullptr, &dd, nullptr);
    dd->SetCooperativeLevel(wnd, DDSCL_NORMAL);
    DDSURFACEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
    dd->Release();
}

TEST_F(StandInDDrawWindowed, AClippedBltStretchesIntoTheWindowsClientAreaOnly) {
    host::SetDesktop(400, 300, 32);
    // A captionless window whose client area reaches past the left edge of the desktop.
    HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, -10, 20, 40, 20);
    IDirectDraw* dd = nullptr;
    DirectDrawCreate(nullptr, &dd, nullptr);
    dd->SetCooperativeLevel(wnd, DDSCL_NORMAL);
    IDirectDrawSurface* primary = Primary(dd);
    IDirectDrawSurface* back = Offscreen(dd, 20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            host::WriteSurfacePixel(back, x, y, (uint32_t)(y * 100 + x + 1));
    IDirectDrawClipper* clip = nullptr;
    dd->CreateClipper(0, &clip, nullptr);
    EXPECT_EQ(clip->SetHWnd(0, wnd), DD_OK);
    primary->SetClipper(clip);

    RECT client = {-10, 20, 30, 40}; // 40 x 20: twice the back buffer
    ASSERT_EQ(primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    host::Image screen = host::ScreenImage();
    EXPECT_EQ(screen.Pixel(0, 20), 5u + 1); // back (5, 0): screen x 0 is client x 10
    EXPECT_EQ(screen.Pixel(29, 39), 9u * 100 + 19 + 1);
    EXPECT_EQ(screen.Pixel(30, 39), 0u); // right of the client area
    EXPECT_EQ(screen.Pixel(5, 19), 0u);  // above it
    // A destination wider than the window is cut to its client area.
    RECT wide = {0, 0, 400, 300};
    ASSERT_EQ(primary->Blt(&wide, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(host::ScreenImage().Pixel(100, 100), 0u);

    DestroyWindow(wnd);
    EXPECT_EQ(primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr), DDERR_NOCLIPLIST);
    clip->Release();
    back->Release();
    primary->Release();
    dd->Release();
    EXPECT_EQ(host::LiveObjects(), 0);
}

} // namespace

namespace {

// Colour fills and keyed fast blits at every depth, with pixel values whose bytes differ and
// values whose bytes are alike: the rectangle takes the value, nothing around it changes.
TEST_F(StandInDDraw, FillsAndKeyedBlitsWriteWholePixelsAtEveryDepth) {
    struct Case {
        int bpp;
        uint32_t fill;
        uint32_t key;
    } cases[] = {{8, 0xA5, 0xFF},          {16, 0x07E0, 0xFFFF}, {16, 0, 0x1234},
                 {24, 0x123456, 0xFFFFFF}, {24, 0x777777, 0},    {32, 0x00FF8001, 0xFFFFFF},
                 {32, 0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        host::Reset();
        host::SetDesktop(1024, 768, c.bpp);
        IDirectDraw* dd = MakeNormal();
        IDirectDrawSurface* dst = Offscreen(dd, 16, 8);
        IDirectDrawSurface* src = Offscreen(dd, 4, 1);
        const uint32_t mask = c.bpp == 32 ? 0xFFFFFFFFu : (1u << c.bpp) - 1;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                host::WriteSurfacePixel(dst, x, y, (uint32_t)(x + 16 * y) & mask);
        DDBLTFX fx;
        memset(&fx, 0, sizeof fx);
        fx.dwSize = sizeof fx;
        fx.dwFillColor = c.fill;
        RECT r = {3, 2, 12, 5};
        ASSERT_EQ(dst->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        // A source row: key, two colours, key; only the two colours land.
        const uint32_t a = 0x0102A3 & mask, b = 0xC4 & mask;
        host::WriteSurfacePixel(src, 0, 0, c.key);
        host::WriteSurfacePixel(src, 1, 0, a);
        host::WriteSurfacePixel(src, 2, 0, b);
        host::WriteSurfacePixel(src, 3, 0, c.key);
        DDCOLORKEY key = {c.key, c.key};
        ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        ASSERT_EQ(dst->BltFast(10, 6, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);

        host::Image img = host::SurfaceImage(dst);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t want = (uint32_t)(x + 16 * y) & mask;
                if (x >= 3 && x < 12 && y >= 2 && y < 5) want = c.fill & mask;
                if (y == 6 && x == 11) want = a;
                if (y == 6 && x == 12) want = b;
                ASSERT_EQ(img.Pixel(x, y), want) << c.bpp << " bits, fill " << std::hex << c.fill
                                                 << ", at " << std::dec << x << "," << y;
            }
        src->Release();
        dst->Release();
        dd->Release();
    }
}

} // namespace
