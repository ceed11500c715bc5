# One case of fennick-cli under valgrind memcheck: runs the command with the
# named input on its standard input and fails on any memory error or leak
# (valgrind's own exit status 99) or on an exit status other than EXPECT.
# -DVALGRIND= -DCLI= -DWORK_DIR= -DINPUT=none|short|long|scan|memo -DEXPECT=N
# -DARGS=the command's arguments, each after a "!" (a ";" would split them
# on the way in)
file(MAKE_DIRECTORY ${WORK_DIR})
string(REPLACE "!" ";" arguments "${ARGS}")

# Enough passes of '(a)*' to grow the backtracking stack many times over,
# short enough for memcheck.
set(long_text_bytes 200000)
# Before the b that the sixteen-byte block scan finds.
set(scan_run_bytes 77)
# A run that makes '(a|aa)*c' earn the memo.
set(memo_run_bytes 3000)

function(repeat_byte out byte count)
  string(REPEAT "${byte}" ${count} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(input_file ${WORK_DIR}/${INPUT}.txt)
if(INPUT STREQUAL "none")
  set(input_file /dev/null)
elseif(INPUT STREQUAL "short")
  file(WRITE ${input_file} "xaby")
elseif(INPUT STREQUAL "long")
  repeat_byte(text a ${long_text_bytes})
  file(WRITE ${input_file} "${text}")
elseif(INPUT STREQUAL "scan")
  repeat_byte(text z ${scan_run_bytes})
  file(WRITE ${input_file} "${text}b")
elseif(INPUT STREQUAL "memo")
  repeat_byte(text a ${memo_run_bytes})
  file(WRITE ${input_file} "${text}b c")
else()
  message(FATAL_ERROR "no such input: ${INPUT}")
endif()

execute_process(
  COMMAND ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all
          --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes ${CLI} ${arguments}
  INPUT_FILE ${input_file}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status EQUAL EXPECT)
  string(SUBSTRING "${out}" 0 2000 head)
  message(FATAL_ERROR "fennick-cli ${arguments} <${INPUT}: status ${status}, expected ${EXPECT}\n"
                      "${head}\n${err}")
endif()
message(STATUS "fennick-cli ${arguments}: clean")
