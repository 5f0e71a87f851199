# One case of the folders the build cannot be configured in
# (tests/cmake/CMakeLists.txt): the character of ASCII code CODE in the path
# of the source folder (WHERE=source: a copy of what configure reads first)
# or of the build folder (WHERE=build), under WORK. Configure must stop, say
# so and name the folder, before it looks for a compiler.
#
#   cmake -DSOURCE=DIR -DWORK=DIR -DCODE=N -DWHERE=source|build -DGENERATOR=NAME -P folder_case.cmake

string(ASCII ${CODE} char)
set(odd "${WORK}/${WHERE}-${CODE}/a${char}b")
file(REMOVE_RECURSE "${WORK}/${WHERE}-${CODE}")
if(WHERE STREQUAL "source")
  file(COPY "${SOURCE}/CMakeLists.txt" "${SOURCE}/cmake" DESTINATION "${odd}")
  set(src "${odd}")
  set(bin "${WORK}/${WHERE}-${CODE}/build")
else()
  set(src "${SOURCE}")
  set(bin "${odd}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}" -S "${src}" -B "${bin}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# CMake breaks an error's lines to fit a terminal.
string(REGEX REPLACE "[ \n]+" " " said "${err}")
string(FIND "${said}" "${odd}: CMake cannot build in a folder whose path holds" at)
if(status EQUAL 0 OR at EQUAL -1 OR out MATCHES "compiler identification")
  message("${out}${err}")
  message(FATAL_ERROR "configure in ${odd}: expected it to stop before it looks for a "
                      "compiler, naming the folder; it ended with status ${status}, as above")
endif()
