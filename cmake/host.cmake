# Host build: the product sources against the stand-in in platform/host, with tests and tools,
# and the hack: the product on the live platform (platform/live) as an XScreenSaver hack.
option(SAVER_BUILD_TESTS "Build the tests, the headless runner and the benchmarks" ON)
if(SAVER_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)

option(SAVER_TSAN "Build with ThreadSanitizer" OFF)
if(SAVER_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

option(SAVER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SAVER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

file(GLOB HOSTWIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/host/*.cpp)
add_library(hostwin STATIC ${HOSTWIN_SOURCES})
target_include_directories(hostwin PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(hostwin PRIVATE ${SAVER_WARNING_FLAGS})
target_link_libraries(hostwin PUBLIC Threads::Threads)
# The stand-in's bitmap resources ("TEST1") are read from the source tree.
target_compile_definitions(hostwin PRIVATE SAVER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The live platform: the model's adapters for a real clock, an X window and its input.
file(GLOB HOSTLIVE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/live/*.cpp)
add_library(hostlive STATIC ${HOSTLIVE_SOURCES})
target_include_directories(hostlive PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(hostlive PRIVATE ${SAVER_WARNING_FLAGS})
target_link_libraries(hostlive PUBLIC hostwin X11::X11 X11::Xext X11::Xrender)

# saver_add_product_library(<target> [SETTINGS NAME=VALUE ...])
# The product sources compiled with a set of settings, linked to the stand-in.
function(saver_add_product_library target)
  cmake_parse_arguments(ARG "" "" "SETTINGS" ${ARGN})
  saver_settings_definitions(defs ${ARG_SETTINGS})
  add_library(${target} STATIC ${SAVER_PRODUCT_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PUBLIC ${defs})
  target_compile_options(${target} PRIVATE ${SAVER_CHARSET_FLAGS} ${SAVER_WARNING_FLAGS})
  target_link_libraries(${target} PUBLIC hostwin)
endfunction()

# saver_add_test_variant(<name> SOURCES file... [SETTINGS NAME=VALUE ...])
# A test executable over its own build of the product with the given settings.
function(saver_add_test_variant name)
  cmake_parse_arguments(ARG "" "" "SOURCES;SETTINGS" ${ARGN})
  saver_add_product_library(${name}_product SETTINGS ${ARG_SETTINGS})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/product_state.cpp)
  target_compile_options(${name} PRIVATE ${SAVER_CHARSET_FLAGS} ${SAVER_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${name}_product saver_test_support GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

saver_add_product_library(saver_product)

add_subdirectory(hack)
if(SAVER_BUILD_TESTS)
  add_subdirectory(tests)
  add_subdirectory(tools)
  target_link_libraries(saver_tests PRIVATE hostlive hanerukao_options) # tests/live, tests/hack
  # The X helper of the hack's end-to-end checks (e2e/native).
  add_executable(saver_xwin ${CMAKE_SOURCE_DIR}/e2e/native/xwin.c)
  target_compile_options(saver_xwin PRIVATE ${SAVER_WARNING_FLAGS})
  target_link_libraries(saver_xwin PRIVATE X11::X11)
  # The hack's exit under the daemon, seen from its parent (e2e/native, tools/soak.sh --native).
  add_executable(saver_exitwatch ${CMAKE_SOURCE_DIR}/e2e/native/exitwatch.c)
  target_compile_options(saver_exitwatch PRIVATE ${SAVER_WARNING_FLAGS})
endif()
include(cmake/package-linux.cmake)
