# Rust's regex crate as a peer: a static library built offline by cargo from
# the crate sources that Debian's librust-*-dev packages install (the source
# replacement in rust/.cargo/config.toml). Debian's own cargo and rustc are
# preferred over any other toolchain on the PATH. The first build happens at
# configure time, so that where cargo, the sources or the build are missing
# the peer is left out (its column reads n/a) and everything else builds.
set(FENNICK_RUST_PEER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(FENNICK_RUST_TARGET_DIR ${CMAKE_CURRENT_BINARY_DIR}/rust-peer)
set(FENNICK_RUST_LIBRARY ${FENNICK_RUST_TARGET_DIR}/release/libfennick_rust_peer.a)

find_program(FENNICK_CARGO cargo HINTS /usr/bin)
set(fennick_rust_peer_built FALSE)
if(FENNICK_CARGO)
  get_filename_component(fennick_cargo_dir ${FENNICK_CARGO} DIRECTORY)
  find_program(FENNICK_RUSTC rustc HINTS ${fennick_cargo_dir} NO_DEFAULT_PATH)
  find_program(FENNICK_RUSTC rustc)
  # CARGO_HOME in the build tree: no user configuration or cache takes part.
  set(fennick_cargo_build ${CMAKE_COMMAND} -E env CARGO_HOME=${FENNICK_RUST_TARGET_DIR}/home
      RUSTC=${FENNICK_RUSTC} ${FENNICK_CARGO} build --release --offline --quiet
      --target-dir ${FENNICK_RUST_TARGET_DIR})
  message(STATUS "bench: building the Rust regex peer with ${FENNICK_CARGO}")
  execute_process(COMMAND ${fennick_cargo_build} WORKING_DIRECTORY ${FENNICK_RUST_PEER_DIR}
                  RESULT_VARIABLE fennick_cargo_result OUTPUT_QUIET ERROR_VARIABLE fennick_cargo_error)
  if(fennick_cargo_result EQUAL 0 AND EXISTS ${FENNICK_RUST_LIBRARY})
    set(fennick_rust_peer_built TRUE)
  else()
    message(STATUS "bench: the Rust regex peer did not build; its column reads n/a\n${fennick_cargo_error}")
  endif()
else()
  message(STATUS "bench: no cargo (Debian: cargo rustc librust-regex-dev); the Rust regex column reads n/a")
endif()

if(fennick_rust_peer_built)
  # Later builds follow edits of the peer's sources.
  add_custom_command(OUTPUT ${FENNICK_RUST_LIBRARY}
    COMMAND ${fennick_cargo_build}
    WORKING_DIRECTORY ${FENNICK_RUST_PEER_DIR}
    DEPENDS ${FENNICK_RUST_PEER_DIR}/src/lib.rs ${FENNICK_RUST_PEER_DIR}/Cargo.toml
    COMMENT "Building the Rust regex peer")
  add_custom_target(fennick_rust_peer_build DEPENDS ${FENNICK_RUST_LIBRARY})
  add_library(fennick_rust_peer STATIC IMPORTED)
  set_target_properties(fennick_rust_peer PROPERTIES IMPORTED_LOCATION ${FENNICK_RUST_LIBRARY})
  add_dependencies(fennick_rust_peer fennick_rust_peer_build)
  find_package(Threads REQUIRED)
  # What a Rust static library needs from the system (rustc --print native-static-libs).
  target_link_libraries(fennick_rust_peer INTERFACE Threads::Threads ${CMAKE_DL_LIBS} m rt util)
  target_link_libraries(fennick_bench_support PUBLIC fennick_rust_peer)
  target_compile_definitions(fennick_bench_support PRIVATE FENNICK_BENCH_RUST=1)
endif()
