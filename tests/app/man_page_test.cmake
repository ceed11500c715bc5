# fennick-cli's man page and its --help agree: every option that --help shows
# stands in the page's source as *option*, and the page names no option that
# --help does not show.
# cmake -DCLI=path/to/fennick-cli -DPAGE=app/cli/fennick-cli.1.scd -P man_page_test.cmake
cmake_minimum_required(VERSION 3.21)

execute_process(COMMAND ${CLI} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fennick-cli --help exited with ${status}")
endif()
file(READ ${PAGE} page)
# Brackets would hold a CMake list together, and ";" lines are the page's comments.
string(REGEX REPLACE "[][]" " " help "${help}")
string(REGEX REPLACE "(^|\n);[^\n]*" "" page "${page}")

# An option is a word of dashes, letters and digits that starts a word: "-f", "--utf8".
function(options_in text pattern out)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  set(names "")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "^[^-]*(--?[A-Za-z][-A-Za-z0-9]*).*$" "\\1" name "${match}")
    list(APPEND names ${name})
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

options_in(" ${help}" "[ \t\n,|(]--?[A-Za-z][-A-Za-z0-9]*" help_options)
options_in("${page}" "\\*--?[A-Za-z][-A-Za-z0-9]*\\*" page_options)
if(NOT help_options)
  message(FATAL_ERROR "found no option in fennick-cli --help:\n${help}")
endif()

# The options of the list named options that the list named others lacks.
function(options_not_in options others out)
  set(lacking "")
  foreach(option IN LISTS ${options})
    if(NOT option IN_LIST ${others})
      list(APPEND lacking ${option})
    endif()
  endforeach()
  set(${out} ${lacking} PARENT_SCOPE)
endfunction()

options_not_in(help_options page_options missing)
options_not_in(page_options help_options stale)
if(missing OR stale)
  message(FATAL_ERROR "man page and --help differ: not in ${PAGE}: [${missing}]; "
                      "in the page but not in --help: [${stale}]")
endif()
message(STATUS "man page: ${help_options}")
