# Installing the hack, and its Debian package (cpack -G DEB in a build of the linux preset):
# the program where XScreenSaver looks for hacks, and its configuration file for the settings.
include(GNUInstallDirs)
install(TARGETS hanerukao RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${CMAKE_SOURCE_DIR}/hack/hanerukao.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hanerukao)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The hanerukao developers")
set(CPACK_PACKAGE_CONTACT "The hanerukao developers <hanerukao@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bouncing faces (跳ねる顔), a screen saver for XScreenSaver")
set(CPACK_PACKAGE_DESCRIPTION
  "64 small faces bounce over a black screen at 20 frames per second: the 跳ねる顔 screen\nsaver built from the sources of its Windows program, as an XScreenSaver hack.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_ENHANCES xscreensaver)
include(CPack)
