# Installs a configured Fennick build into a fresh prefix and builds programs
# against that tree the two ways an embedder does: find_package (the project in
# installed/) and pkg-config with a plain compiler command. Each program runs,
# and so does the installed fennick-cli.
# For a shared build, also: the SONAME, and that only the contract is exported.
# cmake -DBUILD_DIR= -DWORK_DIR= -DSOURCE_DIR= -DCXX= -DCXX_FLAGS= -DBUILD_TYPE=
#       -DGENERATOR= -DLIBDIR= -DSHARED=ON|OFF -P installed_test.cmake
cmake_minimum_required(VERSION 3.21)

set(prefix ${WORK_DIR}/prefix)
set(libdir ${prefix}/${LIBDIR})
# What the README's example prints for its search.
set(example_output "2026-12-22\n2026\n12\n22\n")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output what expected)
  run("${what}" ${ARGN})
  if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "${what} printed\n${run_output}\nexpected\n${expected}")
  endif()
endfunction()

# The README's "Using the library" example, exactly as it stands there.
function(extract_readme_example out)
  file(READ ${SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "## Using the library" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.md has no \"Using the library\" section")
  endif()
  string(SUBSTRING "${readme}" ${at} -1 section)
  if(NOT section MATCHES "```cpp\n(.*)")
    message(FATAL_ERROR "the \"Using the library\" section holds no ```cpp block")
  endif()
  string(FIND "${CMAKE_MATCH_1}" "```" end)
  string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} code)
  file(WRITE ${out} "${code}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
extract_readme_example(${WORK_DIR}/example.cpp)
# The installed program runs from the prefix (a shared build's finds its
# libraries through its RPATH, relative to where it lies).
expect_output("the installed fennick-cli" "b\n-\nb\n" ${prefix}/bin/fennick-cli "(a)|(b)" b)

# ---- find_package ------------------------------------------------------------
if(SHARED)
  set(expected_type SHARED_LIBRARY)
else()
  set(expected_type STATIC_LIBRARY)
endif()
run("configuring the find_package consumer" ${CMAKE_COMMAND}
  -S ${CMAKE_CURRENT_LIST_DIR}/installed -B ${WORK_DIR}/cmake-build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DFENNICK_PREFIX=${prefix} -DFENNICK_EXPECTED_TYPE=${expected_type}
  -DFENNICK_EXAMPLE=${WORK_DIR}/example.cpp)
run("building the find_package consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
expect_output("the README example (find_package)" "${example_output}" ${WORK_DIR}/cmake-build/example)
run("the engine-only program (find_package)" ${WORK_DIR}/cmake-build/engine_only)

# ---- pkg-config and a plain compiler command ---------------------------------
function(pkg_config_build package source exe)
  set(ENV{PKG_CONFIG_LIBDIR} ${libdir}/pkgconfig)  # this prefix's files only
  run("pkg-config ${package}" pkg-config --cflags --libs ${package})
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  set(rpath "")
  if(SHARED)
    set(rpath -Wl,-rpath,${libdir})
  endif()
  run("compiling ${exe} with pkg-config ${package}"
    ${CXX} -std=c++17 ${cxx_flags} ${source} ${flags} ${rpath} -o ${WORK_DIR}/${exe})
endfunction()
pkg_config_build(fennick-regex ${WORK_DIR}/example.cpp example-pc)
expect_output("the README example (pkg-config)" "${example_output}" ${WORK_DIR}/example-pc)
pkg_config_build(fennick ${CMAKE_CURRENT_LIST_DIR}/main.cpp engine-only-pc)
run("the engine-only program (pkg-config)" ${WORK_DIR}/engine-only-pc)

# ---- what the programs load, and what a shared library exports ----------------
run("objdump of the example" objdump -p ${WORK_DIR}/example-pc)
if(SHARED AND NOT run_output MATCHES "NEEDED +libfennick-regex\\.so\\.1\n")
  message(FATAL_ERROR "the shared example does not load libfennick-regex.so.1:\n${run_output}")
elseif(NOT SHARED AND run_output MATCHES "libfennick")
  message(FATAL_ERROR "the static example loads a Fennick library:\n${run_output}")
endif()

# Every defined dynamic symbol must be part of the contract: the entry points
# of engine.h, and CRegExp, CRegExpException (with its type information, so it
# can be caught across the library boundary) and ClampedSubstring, and the
# replacement's CReplacementTemplate, CReplacementException (so too) and
# NextSearchOffset.
function(check_exports lib allowed)
  run("objdump of ${lib}" objdump -p ${libdir}/${lib}.so)
  if(NOT run_output MATCHES "SONAME +${lib}\\.so\\.1\n")
    message(FATAL_ERROR "${lib}.so has no SONAME ${lib}.so.1:\n${run_output}")
  endif()
  run("nm of ${lib}" nm -D -C --defined-only ${libdir}/${lib}.so)
  string(REGEX REPLACE "\n$" "" symbols "${run_output}")
  string(REPLACE "\n" ";" symbols "${symbols}")
  if(symbols STREQUAL "")
    message(FATAL_ERROR "${lib}.so exports nothing")
  endif()
  foreach(line IN LISTS symbols)
    if(NOT line MATCHES "^[0-9a-f]+ [A-Za-z] (${allowed})")
      message(FATAL_ERROR "${lib}.so exports a symbol outside the contract: ${line}")
    endif()
  endforeach()
endfunction()
if(SHARED)
  check_exports(libfennick "re_[a-z_]+(\\(|$)|regexec\\(")
  check_exports(libfennick-regex
    "CRegExp::|CRegExpException::|ClampedSubstring\\(|typeinfo (name )?for CRegExpException$|\
CReplacementTemplate::|CReplacementException::|NextSearchOffset\\(|\
typeinfo (name )?for CReplacementException$")
endif()
message(STATUS "installed tree: find_package and pkg-config consumers built and ran")
