# Link settings for every executable of a Windows build, in one place: a
# runtime that travels with the program. The stack stays the linker's default
# (1 MiB): the matcher keeps its backtracking on the heap, and the compiler's
# recursion is bounded by the 127 groups an expression may have.
if(MSVC)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The C and C++ runtimes linked in, so Fennick.exe needs no DLL beside it.
  add_link_options(-static)
endif()
