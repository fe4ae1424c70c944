/* The floor the saver's frame is measured against: the same interfaces doing the same work by
   hand, with nothing else. A 640x480 flip chain at the desktop's depth, a DirectSound device,
   and 20 times a second: the message pump, the back buffer cleared through the GDI colour
   conversion (GetDC, GetPixel, SetPixel, ReleaseDC, Lock, Unlock, and the pixel put back) and a
   colour fill, 64 colour-keyed 32x32 BltFast calls, 256 GetAsyncKeyState calls, one Flip.
   Deactivated, it blocks in WaitMessage. Escape ends it.
   Usage: reference.exe [FLIPS-FILE]
   With FLIPS-FILE, the QueryPerformanceCounter value after every flip is kept and written
   there at exit, after a line "frequency N". */
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>
#include <dsound.h>
#include <stdio.h>
#include <string.h>

#define WIDTH 640
#define HEIGHT 480
#define SPRITES 64
#define SPRITE_SIZE 32
#define FRAME_MS 50
#define MAX_FLIPS 65536

static HWND window;
static int active;
static IDirectDraw* dd;
static IDirectDrawSurface* primary;
static IDirectDrawSurface* back;
static IDirectDrawSurface* sprite;
static IDirectSound* sound;
static int sx[SPRITES], sy[SPRITES], sdx[SPRITES], sdy[SPRITES];
static LARGE_INTEGER flips[MAX_FLIPS];
static int flip_count;

static void fail(const char* what, HRESULT hr) {
    char text[128];
    snprintf(text, sizeof text, "reference: %s failed (0x%08lx)\n", what, (unsigned long)hr);
    OutputDebugStringA(text);
    ExitProcess(1);
}

/* The colour as the surface stores it, found by GDI: drawn into the top-left pixel, read back
   through a lock, then the pixel put back. */
static DWORD color_to_pixel(IDirectDrawSurface* s, COLORREF color) {
    HDC dc;
    COLORREF saved = 0;
    int drawn = 0;
    DDSURFACEDESC desc;
    HRESULT hr;
    DWORD pixel = (DWORD)-1;
    if (IDirectDrawSurface_GetDC(s, &dc) == DD_OK) {
        saved = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, color);
        IDirectDrawSurface_ReleaseDC(s, dc);
        drawn = 1;
    }
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    while ((hr = IDirectDrawSurface_Lock(s, NULL, &desc, 0, NULL)) == DDERR_WASSTILLDRAWING) {
    }
    if (hr == DD_OK) {
        DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
        memcpy(&pixel, desc.lpSurface, sizeof pixel);
        if (bits < 32) pixel &= (1u << bits) - 1;
        IDirectDrawSurface_Unlock(s, desc.lpSurface);
    }
    if (drawn && IDirectDrawSurface_GetDC(s, &dc) == DD_OK) {
        SetPixel(dc, 0, 0, saved);
        IDirectDrawSurface_ReleaseDC(s, dc);
    }
    return pixel;
}

static void fill(IDirectDrawSurface* s, DWORD pixel) {
    DDBLTFX fx;
    memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = pixel;
    IDirectDrawSurface_Blt(s, NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

static void frame(void) {
    int i, vk;
    fill(back, color_to_pixel(back, RGB(0, 0, 0)));
    for (i = 0; i < SPRITES; i++) {
        RECT src = {0, 0, SPRITE_SIZE, SPRITE_SIZE};
        sx[i] += sdx[i];
        if (sx[i] < 0 || sx[i] > WIDTH - 2 * SPRITE_SIZE) {
            sdx[i] = -sdx[i];
            sx[i] += 2 * sdx[i];
        }
        sy[i] += sdy[i];
        if (sy[i] < 0 || sy[i] > HEIGHT - 2 * SPRITE_SIZE) {
            sdy[i] = -sdy[i];
            sy[i] += 2 * sdy[i];
        }
        IDirectDrawSurface_BltFast(back, (DWORD)sx[i], (DWORD)sy[i], sprite, &src,
                                   DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    }
    for (vk = 0; vk < 256; vk++)
        GetAsyncKeyState(vk);
}

static void present(void) {
    IDirectDrawSurface_Flip(primary, NULL, DDFLIP_WAIT);
    if (flip_count < MAX_FLIPS) QueryPerformanceCounter(&flips[flip_count++]);
}

static LRESULT CALLBACK wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ACTIVATE:
        if (!primary) break;
        if (LOWORD(wp) == WA_INACTIVE) {
            active = 0;
        } else if (!active) {
            if (IDirectDrawSurface_IsLost(primary) != DD_OK) IDirectDrawSurface_Restore(primary);
            active = 1;
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) DestroyWindow(hwnd);
        return 0;
    case WM_SETCURSOR:
        SetCursor(NULL);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

/* One pass of the pump and, while active, one frame; 0 on WM_QUIT. */
static int run_frame(void) {
    MSG msg;
    for (;;) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return 0;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (active) break;
        WaitMessage();
    }
    frame();
    present();
    return 1;
}

static void create_devices(HINSTANCE instance) {
    WNDCLASSA wc;
    HDC screen;
    int depth;
    DDSURFACEDESC desc;
    DDSCAPS caps;
    DDCOLORKEY key;
    HDC dc;
    HRESULT hr;
    int i;

    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = wnd_proc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "Reference";
    RegisterClassA(&wc);
    window = CreateWindowExA(WS_EX_APPWINDOW, "Reference", "Reference", WS_POPUP | WS_VISIBLE,
                             (GetSystemMetrics(SM_CXSCREEN) - WIDTH) / 2,
                             (GetSystemMetrics(SM_CYSCREEN) - HEIGHT) / 2, WIDTH, HEIGHT, NULL,
                             NULL, instance, NULL);
    if (!window) fail("CreateWindowExA", 0);

    screen = GetDC(NULL);
    depth = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(NULL, screen);

    if ((hr = DirectDrawCreate(NULL, &dd, NULL)) != DD_OK) fail("DirectDrawCreate", hr);
    hr = IDirectDraw_SetCooperativeLevel(dd, window,
                                         DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_FULLSCREEN);
    if (hr != DD_OK) fail("SetCooperativeLevel", hr);
    if ((hr = IDirectDraw_SetDisplayMode(dd, WIDTH, HEIGHT, (DWORD)depth)) != DD_OK)
        fail("SetDisplayMode", hr);

    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if ((hr = IDirectDraw_CreateSurface(dd, &desc, &primary, NULL)) != DD_OK)
        fail("CreateSurface", hr);
    memset(&caps, 0, sizeof caps);
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    if ((hr = IDirectDrawSurface_GetAttachedSurface(primary, &caps, &back)) != DD_OK)
        fail("GetAttachedSurface", hr);

    /* A face on a white ground, white keyed out, in system memory as the saver's first load. */
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = SPRITE_SIZE;
    desc.dwHeight = SPRITE_SIZE;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if ((hr = IDirectDraw_CreateSurface(dd, &desc, &sprite, NULL)) != DD_OK)
        fail("CreateSurface(sprite)", hr);
    fill(sprite, color_to_pixel(sprite, RGB(255, 255, 255)));
    if (IDirectDrawSurface_GetDC(sprite, &dc) == DD_OK) {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(GRAY_BRUSH));
        Ellipse(dc, 1, 1, SPRITE_SIZE - 1, SPRITE_SIZE - 1);
        IDirectDrawSurface_ReleaseDC(sprite, dc);
    }
    key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = color_to_pixel(sprite, CLR_INVALID);
    IDirectDrawSurface_SetColorKey(sprite, DDCKEY_SRCBLT, &key);

    if ((hr = DirectSoundCreate(NULL, &sound, NULL)) != DS_OK) fail("DirectSoundCreate", hr);
    if ((hr = IDirectSound_SetCooperativeLevel(sound, window, DSSCL_NORMAL)) != DS_OK)
        fail("IDirectSound::SetCooperativeLevel", hr);

    for (i = 0; i < SPRITES; i++) {
        sx[i] = (i * 97) % (WIDTH - 2 * SPRITE_SIZE);
        sy[i] = (i * 61) % (HEIGHT - 2 * SPRITE_SIZE);
        sdx[i] = i % 9 - 4;
        sdy[i] = i % 2 ? 2 : -1;
    }
    fill(back, color_to_pixel(back, RGB(0, 0, 0)));
    active = 1;
}

static void write_flips(const char* path) {
    LARGE_INTEGER freq;
    FILE* f = fopen(path, "w");
    int i;
    if (!f) return;
    QueryPerformanceFrequency(&freq);
    fprintf(f, "frequency %lld\n", (long long)freq.QuadPart);
    for (i = 0; i < flip_count; i++)
        fprintf(f, "%lld\n", (long long)flips[i].QuadPart);
    fclose(f);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show) {
    DWORD next, now;
    (void)prev, (void)show;
    create_devices(instance);

    /* The saver's pacing: frame k due k intervals after the start; behind by less than four
       intervals the missed frames run back to back, further behind they are dropped. */
    next = timeGetTime();
    for (;;) {
        now = timeGetTime();
        if (now - next < FRAME_MS) {
            Sleep(next + FRAME_MS - now);
            continue;
        }
        if (!run_frame()) break;
        if (now - next < 4 * FRAME_MS)
            next += FRAME_MS;
        else
            next = now - FRAME_MS;
    }

    IDirectSound_Release(sound);
    IDirectDrawSurface_Release(sprite);
    IDirectDrawSurface_Release(primary);
    IDirectDraw_RestoreDisplayMode(dd);
    IDirectDraw_Release(dd);
    if (cmdline && cmdline[0]) write_flips(cmdline);
    return 0;
}
