# One case of the environment that reading the release's date leaves
# (tests/cmake/CMakeLists.txt): SOURCE_DATE_EPOCH as it was before, and
# unset where it was unset, for the compiler checks that configure makes
# after it (Clang 19 stops on an empty one).
#
#   cmake -DSCRIPT=FILE -DCHANGELOG=FILE -P sde_case.cmake

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(before "set to \"$ENV{SOURCE_DATE_EPOCH}\"")
else()
  set(before unset)
endif()
include(${SCRIPT})
release_date(${CHANGELOG})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(after "set to \"$ENV{SOURCE_DATE_EPOCH}\"")
else()
  set(after unset)
endif()
if(NOT after STREQUAL before)
  message(FATAL_ERROR "SOURCE_DATE_EPOCH was ${before}, and is ${after} after the date was read")
endif()
