# Link settings for every executable of a Windows build, in one place: the
# stack reserve the matcher needs and a runtime that travels with the program.

# The matcher's recursion bound assumes this stack: 16 MiB reserved for the
# main thread of every executable (the program and each test alike).
set(FENNICK_STACK_RESERVE 16777216)

if(MSVC)
  add_link_options(/STACK:${FENNICK_STACK_RESERVE})
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-Wl,--stack,${FENNICK_STACK_RESERVE})
  # The C and C++ runtimes linked in, so Fennick.exe needs no DLL beside it.
  add_link_options(-static)
endif()
