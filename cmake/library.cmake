# The two libraries as others link them: file names, the shared build's SONAME
# from the project version, and its export rule (hidden visibility, only what
# FENNICK_API marks in engine/export.h). Static is the default.
if(BUILD_SHARED_LIBS AND WIN32)
  # FENNICK_API names no dllexport/dllimport: shared builds are ELF only.
  message(FATAL_ERROR "fennick: BUILD_SHARED_LIBS is supported on ELF platforms only")
endif()

set_target_properties(fennick_engine PROPERTIES OUTPUT_NAME fennick EXPORT_NAME engine)
set_target_properties(fennick_regex PROPERTIES OUTPUT_NAME fennick-regex EXPORT_NAME regex)

foreach(lib fennick_engine fennick_regex)
  target_include_directories(${lib} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME}>)
  if(BUILD_SHARED_LIBS)
    set_target_properties(${lib} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    # Users see it too: a declaration they include under a hidden-visibility
    # pragma must still refer to the library's exported symbol.
    target_compile_definitions(${lib} PUBLIC FENNICK_SHARED)
  endif()
endforeach()
if(BUILD_SHARED_LIBS)
  # The regex library finds the engine beside it, wherever the tree is put.
  set_target_properties(fennick_regex PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
