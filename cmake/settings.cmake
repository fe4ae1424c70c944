# Build-time settings of the saver. Each one is a cache variable whose default is the
# shipped value; the code reads them as constexpr values from app/settings.h.
set(SAVER_ICON_NAME "TEST2" CACHE STRING "Icon resource of the main window class (empty: system icon)")
set(SAVER_FORCE_16BIT 0 CACHE STRING "Run full-screen in 16-bit colour when the desktop is not 16-bit")
set(SAVER_NO_MODE_TOGGLE 1 CACHE STRING "Block the Alt+Enter full-screen/windowed switch")
set(SAVER_USE_MODEX 0 CACHE STRING "Run in 320x240x8 Mode X")
set(SAVER_SCREENSAVER_MODE 1 CACHE STRING "Honour the screen-saver command line")
set(SAVER_PREVIEW_BITMAP_NAME "" CACHE STRING "Bitmap resource stretched over the preview window")
set(SAVER_START_FULLSCREEN 1 CACHE STRING "Start in exclusive full-screen mode")
set(SAVER_WINDOW_WIDTH 640 CACHE STRING "Main window width")
set(SAVER_WINDOW_HEIGHT 480 CACHE STRING "Main window height")
set(SAVER_RENDER_QUALITY_3D -1 CACHE STRING "-1 no 3D; 0 wireframe, 1 flat, 2 Gouraud")
set(SAVER_TEXTURE_FILTER_3D 0 CACHE STRING "1 linear texture filtering")
# Not a setting of the saver: a build for the pacing benchmark (tools/bench.sh) that keeps the
# QueryPerformanceCounter value of every flip and writes them to SAVER_TRACE_FLIPS_FILE at exit.
set(SAVER_TRACE_FLIPS 0 CACHE STRING "1: record a timestamp per flip (benchmark builds only)")
set(SAVER_TRACE_FLIPS_FILE "saver-flips.txt" CACHE STRING "Where the flip timestamps go")

set(SAVER_SETTING_NAMES
  SAVER_ICON_NAME SAVER_FORCE_16BIT SAVER_NO_MODE_TOGGLE SAVER_USE_MODEX SAVER_SCREENSAVER_MODE
  SAVER_PREVIEW_BITMAP_NAME SAVER_START_FULLSCREEN SAVER_WINDOW_WIDTH SAVER_WINDOW_HEIGHT
  SAVER_RENDER_QUALITY_3D SAVER_TEXTURE_FILTER_3D SAVER_TRACE_FLIPS SAVER_TRACE_FLIPS_FILE)
set(SAVER_STRING_SETTINGS SAVER_ICON_NAME SAVER_PREVIEW_BITMAP_NAME SAVER_TRACE_FLIPS_FILE)

# saver_settings_definitions(<out-var> [NAME=VALUE ...])
# Compile definitions for every setting: the cache value unless overridden in the arguments.
function(saver_settings_definitions out)
  set(defs)
  foreach(name IN LISTS SAVER_SETTING_NAMES)
    set(value "${${name}}")
    foreach(override IN LISTS ARGN)
      if(override MATCHES "^${name}=(.*)$")
        set(value "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(name IN_LIST SAVER_STRING_SETTINGS)
      list(APPEND defs "${name}=\"${value}\"")
    else()
      list(APPEND defs "${name}=${value}")
    endif()
  endforeach()
  set(${out} "${defs}" PARENT_SCOPE)
endfunction()
