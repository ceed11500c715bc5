# `cmake --install`: the libraries, the public headers under include/fennick,
# an exported CMake package (fennick::engine, fennick::regex, SameMajorVersion)
# and pkg-config files, fennick-cli with its man page and the README; on
# Windows, Fennick.exe with its read-me. Components: Development, Runtime, Windows.
include(CMakePackageConfigHelpers)

set(FENNICK_INCLUDE_SUBDIR ${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME})
set(FENNICK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME})
set(FENNICK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# Who answers for the packages: their maintainer field and copyright files.
set(FENNICK_CONTACT "Fennick developers <fennick-developers@fennick.example>")

# ---- the libraries and their headers ----------------------------------------
install(TARGETS fennick_engine fennick_regex EXPORT fennick-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
          NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Development)
# program.h (the program format, with its unscoped opcode names) stays in the
# source tree: no installed header needs it.
install(FILES engine/engine.h engine/export.h
  DESTINATION ${FENNICK_INCLUDE_SUBDIR}/engine COMPONENT Development)
install(FILES regex/regexp.h regex/replacement.h DESTINATION ${FENNICK_INCLUDE_SUBDIR}/regex COMPONENT Development)

# ---- find_package(fennick) ---------------------------------------------------
install(EXPORT fennick-targets NAMESPACE fennick:: FILE fennick-targets.cmake
  DESTINATION ${FENNICK_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(cmake/fennick-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/fennick-config.cmake INSTALL_DESTINATION ${FENNICK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/fennick-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/fennick-config.cmake
              ${PROJECT_BINARY_DIR}/package/fennick-config-version.cmake
  DESTINATION ${FENNICK_CMAKE_DIR} COMPONENT Development)

# ---- pkg-config: fennick (the engine) and fennick-regex ----------------------
# The prefix is found from the .pc file's own place, so an installed tree may
# be moved (or unpacked anywhere) and still be right.
file(RELATIVE_PATH FENNICK_PC_TO_PREFIX /prefix/${FENNICK_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" FENNICK_PC_TO_PREFIX "${FENNICK_PC_TO_PREFIX}")
if(BUILD_SHARED_LIBS)
  set(FENNICK_PC_CFLAGS " -DFENNICK_SHARED")
else()
  set(FENNICK_PC_CFLAGS "")
endif()
foreach(pc fennick fennick-regex)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${pc}.pc
    DESTINATION ${FENNICK_PKGCONFIG_DIR} COMPONENT Development)
endforeach()

# ---- fennick-cli, its man page, the README -----------------------------------
if(TARGET fennick-cli)
  if(BUILD_SHARED_LIBS)
    # The installed program finds its libraries wherever the tree is put.
    file(RELATIVE_PATH bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(fennick-cli PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  endif()
  install(TARGETS fennick-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

  # The page's source sits beside the options it describes; scdoc makes roff,
  # installed gzipped as man pages are.
  find_program(FENNICK_SCDOC scdoc)
  find_program(FENNICK_GZIP gzip)
  set(FENNICK_MAN_SOURCE ${PROJECT_SOURCE_DIR}/app/cli/fennick-cli.1.scd)
  set(FENNICK_MAN_PAGE ${PROJECT_BINARY_DIR}/man/fennick-cli.1)
  if(FENNICK_SCDOC AND FENNICK_GZIP)
    add_custom_command(OUTPUT ${FENNICK_MAN_PAGE} ${FENNICK_MAN_PAGE}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${FENNICK_SCDOC} < ${FENNICK_MAN_SOURCE} > ${FENNICK_MAN_PAGE}
      # -n: no name or time inside, so the same page gives the same bytes.
      COMMAND ${FENNICK_GZIP} -9n < ${FENNICK_MAN_PAGE} > ${FENNICK_MAN_PAGE}.gz
      DEPENDS ${FENNICK_MAN_SOURCE} VERBATIM)
    add_custom_target(fennick_man_page ALL DEPENDS ${FENNICK_MAN_PAGE} ${FENNICK_MAN_PAGE}.gz)
    install(FILES ${FENNICK_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
  else()
    message(WARNING "fennick: scdoc or gzip not found, so fennick-cli's man page is neither built nor installed")
  endif()
  # Beside the package's copyright, where Debian keeps a package's documents.
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/fennick-cli COMPONENT Runtime)
endif()

# ---- each package's copyright and changelog, where Debian looks for them ----
if(NOT WIN32)
  set(FENNICK_DEB_PACKAGES Runtime fennick-cli Development libfennick-dev)
  while(FENNICK_DEB_PACKAGES)
    list(POP_FRONT FENNICK_DEB_PACKAGES component FENNICK_DEB_PACKAGE)
    set(FENNICK_DEB_PACKAGE_${component} ${FENNICK_DEB_PACKAGE})
    set(doc ${PROJECT_BINARY_DIR}/package/doc/${FENNICK_DEB_PACKAGE})
    configure_file(cmake/copyright.in ${doc}/copyright @ONLY)
    configure_file(cmake/changelog.in ${doc}/changelog @ONLY)
    file(REMOVE ${doc}/changelog.gz)
    execute_process(COMMAND gzip -9n ${doc}/changelog RESULT_VARIABLE zipped)
    if(NOT zipped EQUAL 0)
      message(FATAL_ERROR "fennick: gzip could not compress ${doc}/changelog")
    endif()
    install(FILES ${doc}/copyright ${doc}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${FENNICK_DEB_PACKAGE} COMPONENT ${component})
  endwhile()
endif()

# ---- the Windows program -----------------------------------------------------
if(TARGET Fennick)
  install(TARGETS Fennick RUNTIME DESTINATION . COMPONENT Windows)
  install(FILES app/win/README.txt DESTINATION . COMPONENT Windows)
endif()
