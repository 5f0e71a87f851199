# Builds that do not depend on where or when they are made, as packagers
# expect (https://reproducible-builds.org/).
#
# project_reproducible, linked by the shipped program: the compiler writes
# the paths under the source and build folders as relative ones (debugging
# information, __FILE__), so the program's bytes, and the Build ID that sums
# them, are the same from any checkout.
#
# MERGE_DEMO_EPOCH (1798156800), MERGE_DEMO_DATE (2026-12-25) and
# MERGE_DEMO_DATE_RFC2822 (Fri, 25 Dec 2026 00:00:00 +0000): the time the
# build writes wherever it writes one, never the clock's. It is the release's
# day, 00:00:00 UTC, from the heading of CHANGELOG.md's top entry,
# "## X.Y.Z (YYYY-MM-DD)", the one place a release's date is written, or of
# the entry below an "## Unreleased" one (release-date.cmake, its one
# reader). A SOURCE_DATE_EPOCH set when the build is configured wins over it.
# It dates the manual page, the Debian changelog and, through the linker, the
# exe's PE header (windows.cmake). The binary packages' file times are this
# time too, unless cpack itself runs with SOURCE_DATE_EPOCH set
# (cmake/cpack/generator.cmake); the source tarball's are the commit's.
#
# The packages' own steps are in cmake/cpack/.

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

# The release's date, read at configure (release-date.cmake): a change to
# CHANGELOG.md configures the build again. Without one, configure stops.
include(release-date)
set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
release_date("${changelog}")
if(release_top STREQUAL "Unreleased")
  message(STATUS "CHANGELOG.md's top entry is Unreleased: the build is dated by ${release_version}'s, "
                 "${release_date}")
endif()
source_date_epoch(sde)
if(sde STREQUAL "")
  set(MERGE_DEMO_EPOCH ${release_epoch})
else()
  set(MERGE_DEMO_EPOCH ${sde})
endif()

# The time's fields (release-date.cmake's timestamp_at). The names are ours,
# not the locale's.
timestamp_at(MERGE_DEMO_DATE "%Y-%m-%d" ${MERGE_DEMO_EPOCH})
timestamp_at(weekday "%w" ${MERGE_DEMO_EPOCH})
timestamp_at(month "%m" ${MERGE_DEMO_EPOCH})
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET weekdays ${weekday} weekday)
math(EXPR month "${month} - 1")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${month} month)
timestamp_at(MERGE_DEMO_DATE_RFC2822 "${weekday}, %d ${month} %Y %H:%M:%S +0000" ${MERGE_DEMO_EPOCH})
