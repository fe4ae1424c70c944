# The Windows download: hanerukao-VERSION-win32.zip holding saver.scr and its two read-mes,
# made by CPack's ZIP generator (`cpack -G ZIP` in this build tree; tools/package.sh).
# Only the install rules of the component "zip" go into it.

set(SAVER_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(SAVER_README_JA ${SAVER_PACKAGE_DIR}/README.txt)
set(SAVER_README_EN ${SAVER_PACKAGE_DIR}/README-en.txt)

# The read-mes' sources are UTF-8 with LF. Both get the version and CRLF line ends here; the
# Japanese one becomes CP932 (what Notepad opens on Japanese Windows) when the tree is built, the
# English one stays UTF-8 with a byte-order mark, so Notepad on any Windows shows its 跳ねる顔.
configure_file(${CMAKE_SOURCE_DIR}/package/README.txt.in ${SAVER_PACKAGE_DIR}/README-utf8.txt
               @ONLY NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/package/README-en.txt.in)
file(READ ${CMAKE_SOURCE_DIR}/package/README-en.txt.in readme_en)
string(ASCII 239 187 191 utf8_bom)
file(CONFIGURE OUTPUT ${SAVER_README_EN} CONTENT "${utf8_bom}${readme_en}" @ONLY NEWLINE_STYLE CRLF)

find_program(SAVER_ICONV iconv)
if(NOT SAVER_ICONV)
  message(STATUS "No iconv: the read-me cannot be made CP932, so there is no ZIP package")
  return()
endif()
add_custom_command(
  OUTPUT ${SAVER_README_JA}
  COMMAND ${CMAKE_COMMAND} -DICONV=${SAVER_ICONV} -DINPUT=${SAVER_PACKAGE_DIR}/README-utf8.txt
          -DOUTPUT=${SAVER_README_JA} -P ${CMAKE_SOURCE_DIR}/cmake/to-cp932.cmake
  DEPENDS ${SAVER_PACKAGE_DIR}/README-utf8.txt ${CMAKE_SOURCE_DIR}/cmake/to-cp932.cmake
  COMMENT "Converting the Japanese read-me to CP932"
  VERBATIM)
add_custom_target(readmes ALL DEPENDS ${SAVER_README_JA})

install(TARGETS saver RUNTIME DESTINATION . COMPONENT zip)
install(FILES ${SAVER_README_JA} ${SAVER_README_EN} DESTINATION . COMPONENT zip)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
set(CPACK_GENERATOR ZIP)
# The three files at the top of the archive, and nothing from other components.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};zip;/")
include(CPack)
