// The build-time settings block. Values come from the build (cmake/settings.cmake); a
// different build is a different set of values, and nothing writes them at run time.
#pragma once

#ifndef SAVER_ICON_NAME
#error "settings come from the build: see cmake/settings.cmake"
#endif

struct Settings {
    static constexpr const char* IconName = SAVER_ICON_NAME;
    static constexpr int Force16Bit = SAVER_FORCE_16BIT;
    static constexpr int NoModeToggle = SAVER_NO_MODE_TOGGLE;
    static constexpr int UseModeX = SAVER_USE_MODEX;
    static constexpr int ScreenSaverMode = SAVER_SCREENSAVER_MODE;
    static constexpr const char* PreviewBitmapName = SAVER_PREVIEW_BITMAP_NAME;
    static constexpr int StartFullScreen = SAVER_START_FULLSCREEN;
    static constexpr int WindowWidth = SAVER_WINDOW_WIDTH;
    static constexpr int WindowHeight = SAVER_WINDOW_HEIGHT;
    static constexpr int RenderQuality3D = SAVER_RENDER_QUALITY_3D;
    static constexpr int TextureFilter3D = SAVER_TEXTURE_FILTER_3D;
};

static_assert(sizeof(SAVER_ICON_NAME) <= 64, "IconName holds up to 63 characters");
static_assert(sizeof(SAVER_PREVIEW_BITMAP_NAME) <= 64, "PreviewBitmapName holds up to 63 characters");
