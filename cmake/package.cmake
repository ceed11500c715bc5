# CPack: on Linux a .deb and a .tar.gz of the whole install (libraries,
# headers, fennick-cli, man page, README); in the Windows build a .zip of
# Fennick.exe and its read-me. `make package` gathers them in build/package.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Fennick")
set(CPACK_PACKAGE_CONTACT "Fennick developers <fennick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "A regular-expression engine, its regex object and the fennick-cli workbench")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Windows)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_COMPONENTS_ALL Development Runtime)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  # The C and C++ runtimes that fennick-cli (and a shared build's libraries) need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
