# CPack: on Linux two .debs as Debian splits them (fennick-cli with its man
# page and README; libfennick-dev with the libraries, headers and their CMake
# and pkg-config files), their binaries stripped and the debug symbols in a
# -dbgsym .ddeb beside them, and a .tar.gz of the whole install; in the Windows
# build a .zip of Fennick.exe and its read-me. `make package` gathers them in
# build/package.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Fennick")
set(CPACK_PACKAGE_CONTACT ${FENNICK_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "A regular-expression engine, its regex object and the fennick-cli workbench")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_VERBATIM_VARIABLES ON)
# The packaged binaries are stripped (static libraries keep their symbols):
# the .deb's by its debug-symbol split, the archives' here.
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_per_generator.cmake)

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
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${FENNICK_DEB_PACKAGE_Runtime})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
  # The first line is the synopsis, the rest the extended description.
  string(JOIN "\n" CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "command-line workbench for Fennick's regular-expression engine"
    "fennick-cli searches texts and files with Fennick's own regular-expression"
    "engine, shows every match and group, explains why a search found nothing,"
    "and offers an interactive workbench on the terminal.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${FENNICK_DEB_PACKAGE_Development})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  string(JOIN "\n" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Fennick's regular-expression engine and regex object (development files)"
    "The static libraries libfennick (the pattern engine) and libfennick-regex"
    "(the CRegExp object), their headers, and their CMake and pkg-config files.")
  # Debug symbols split off into a -dbgsym package of their own.
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  # The C and C++ runtimes that fennick-cli (and a shared build's libraries) need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
