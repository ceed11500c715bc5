# Read by CPack once per generator. The .deb strips its binaries itself while
# it splits their debug symbols off into the -dbgsym package, which finds no
# symbols in binaries stripped beforehand; and each .deb's synopsis is the
# first line of its own description, not the whole project's summary.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_STRIP_FILES OFF)
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
