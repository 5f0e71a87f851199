# One case of the release's date (tests/cmake/CMakeLists.txt): runs
# cmake/release-date.cmake on CHANGELOG, with SOURCE_DATE_EPOCH as the
# environment has it. It must print GIVES and a line end, or stop with an
# error that says FAILS.
#
#   cmake -DSCRIPT=FILE -DCHANGELOG=FILE (-DGIVES=TEXT | -DFAILS=TEXT) -P date_case.cmake

execute_process(COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${CHANGELOG}" -P "${SCRIPT}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(DEFINED GIVES)
  # One line, whose end is CR LF on Windows.
  if(NOT status EQUAL 0 OR NOT out MATCHES "^([^\r\n]*)\r?\n$" OR NOT CMAKE_MATCH_1 STREQUAL GIVES)
    message("${err}")
    message(FATAL_ERROR "expected \"${GIVES}\", got \"${out}\" and status ${status}")
  endif()
else()
  # CMake breaks an error's lines to fit a terminal.
  string(REGEX REPLACE "[ \n]+" " " said "${err}")
  string(FIND "${said}" "${FAILS}" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message("${err}")
    message(FATAL_ERROR "expected an error that says \"${FAILS}\", got \"${out}\", "
                        "the error above (if any) and status ${status}")
  endif()
endif()
