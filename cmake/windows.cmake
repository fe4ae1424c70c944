# The product: saver.scr, a 32-bit GUI executable with its resources.
set(SAVER_WINDOWS_LIBS ddraw dsound dxguid winmm ole32 gdi32 user32)

# The version resource's numbers, from project(VERSION); missing parts count as 0.
foreach(part MAJOR MINOR PATCH TWEAK)
  set(SAVER_VERSION_${part} ${PROJECT_VERSION_${part}})
  if("${SAVER_VERSION_${part}}" STREQUAL "")
    set(SAVER_VERSION_${part} 0)
  endif()
endforeach()
set(SAVER_RESOURCE_GENERATED ${CMAKE_BINARY_DIR}/resources)
configure_file(${CMAKE_SOURCE_DIR}/resources/version.h.in ${SAVER_RESOURCE_GENERATED}/version.h @ONLY)

# windres reads the files the script names, but CMake scans only its #include lines:
# without this a redrawn sprite or icon or an edited manifest would leave the old one in saver.scr.
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/saver.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/resources/test1.bmp;${CMAKE_SOURCE_DIR}/resources/test2.ico;${CMAKE_SOURCE_DIR}/resources/saver.manifest;${SAVER_RESOURCE_GENERATED}/version.h")

# saver_add_windows_program(<target> [SETTINGS NAME=VALUE ...])
function(saver_add_windows_program target)
  cmake_parse_arguments(ARG "" "" "SETTINGS" ${ARGN})
  saver_settings_definitions(defs ${ARG_SETTINGS})
  add_executable(${target} WIN32 ${SAVER_PRODUCT_SOURCES} ${CMAKE_SOURCE_DIR}/resources/saver.rc)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${SAVER_RESOURCE_GENERATED})
  target_compile_definitions(${target} PRIVATE ${defs})
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${SAVER_CHARSET_FLAGS} ${SAVER_WARNING_FLAGS}>)
  if(NOT MSVC)
    # One self-contained executable: no mingw runtime DLLs beside the .scr.
    target_link_options(${target} PRIVATE -static)
  else()
    # The manifest is resources/saver.manifest, from the script: no linker-made one over it.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
  target_link_libraries(${target} PRIVATE ${SAVER_WINDOWS_LIBS})
  set_target_properties(${target} PROPERTIES SUFFIX ".scr")
endfunction()

saver_add_windows_program(saver)

# Variants for the end-to-end checks.
saver_add_windows_program(saver_modex SETTINGS SAVER_USE_MODEX=1)
saver_add_windows_program(saver_preview_bitmap SETTINGS SAVER_PREVIEW_BITMAP_NAME=TEST1)
saver_add_windows_program(saver_3d SETTINGS SAVER_RENDER_QUALITY_3D=1)
# The pacing benchmark's build: a timestamp per flip, written to a file at exit.
saver_add_windows_program(saver_trace SETTINGS SAVER_TRACE_FLIPS=1)

# Small Windows helpers of the end-to-end checks (GUI programs: no console window under Wine).
file(GLOB SAVER_E2E_HELPERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/e2e/*.c ${CMAKE_SOURCE_DIR}/e2e/*.cpp)
foreach(src IN LISTS SAVER_E2E_HELPERS)
  get_filename_component(name ${src} NAME_WE)
  add_executable(e2e_${name} WIN32 ${src})
  set_target_properties(e2e_${name} PROPERTIES OUTPUT_NAME ${name})
  target_compile_options(e2e_${name} PRIVATE ${SAVER_WARNING_FLAGS})
  if(NOT MSVC)
    target_link_options(e2e_${name} PRIVATE -static)
  endif()
  target_link_libraries(e2e_${name} PRIVATE user32 gdi32 version)
endforeach()
# The helper that takes the display does so through DirectDraw.
target_link_libraries(e2e_takeover PRIVATE ddraw)

# Test programs of the sound checks, built from the saver's own sound sources.
function(saver_add_sound_test_program name)
  add_executable(e2e_${name} ${CMAKE_SOURCE_DIR}/e2e/sound/${name}.cpp ${ARGN})
  set_target_properties(e2e_${name} PROPERTIES OUTPUT_NAME ${name})
  target_include_directories(e2e_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(e2e_${name} PRIVATE ${SAVER_CHARSET_FLAGS} ${SAVER_WARNING_FLAGS})
  if(NOT MSVC)
    target_link_options(e2e_${name} PRIVATE -static)
  endif()
  target_link_libraries(e2e_${name} PRIVATE winmm user32)
endfunction()

saver_add_sound_test_program(modstream ${CMAKE_SOURCE_DIR}/sound/module.cpp)
saver_add_sound_test_program(mcimovie ${CMAKE_SOURCE_DIR}/sound/mci.cpp ${CMAKE_SOURCE_DIR}/sound/module.cpp)
# The benchmark's reference program does the saver's frame by hand through the same interfaces.
target_link_libraries(e2e_reference PRIVATE ddraw dsound dxguid winmm)

# The release package of this build.
include(cmake/package-windows.cmake)
