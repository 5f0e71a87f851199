# Builds that do not depend on where or when they are made, as packagers
# expect (https://reproducible-builds.org/).
#
# project_reproducible, linked by the shipped program: the compiler writes
# the paths under the source and build folders as relative ones (debugging
# information, __FILE__), so the program's bytes, and the Build ID that sums
# them, are the same from any checkout.
#
# MERGE_DEMO_DATE (2026-12-22) and MERGE_DEMO_DATE_RFC2822 (Tue, 22 Dec 2026
# 00:00:00 +0000): the date the build writes wherever it writes one, taken
# from SOURCE_DATE_EPOCH when that is set and from the clock otherwise.
#
# The packages' own steps are in cmake/cpack/.

# CMake's build files cannot hold these characters in a path: say so here
# rather than fail later on a line that does not name them.
foreach(dir IN ITEMS "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
  if(dir MATCHES "[][#;]")
    message(FATAL_ERROR "${dir}: CMake cannot build in a folder whose path holds [, ], # or ;")
  endif()
endforeach()

add_library(project_reproducible INTERFACE)
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-ffile-prefix-map=old=new MERGE_DEMO_HAS_PREFIX_MAP)
if(MERGE_DEMO_HAS_PREFIX_MAP)
  if("${PROJECT_SOURCE_DIR}${PROJECT_BINARY_DIR}" MATCHES "=")
    # The compiler splits the option at its first "=".
    message(WARNING "A path with \"=\" in it cannot be mapped: the program will hold "
                    "${PROJECT_BINARY_DIR}, and a build elsewhere will not give the same bytes")
  else()
    target_compile_options(project_reproducible INTERFACE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                                                          "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
  endif()
endif()

# string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself. The names are ours, not
# the locale's.
string(TIMESTAMP MERGE_DEMO_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP weekday "%w" UTC)
string(TIMESTAMP month "%m" UTC)
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET weekdays ${weekday} weekday)
math(EXPR month "${month} - 1")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${month} month)
string(TIMESTAMP MERGE_DEMO_DATE_RFC2822 "${weekday}, %d ${month} %Y %H:%M:%S +0000" UTC)
