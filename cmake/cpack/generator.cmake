# Read by cpack once for each generator, before it stages any file.

# The packages' time, which made.cmake gives their files: SOURCE_DATE_EPOCH
# if cpack runs with it set, otherwise the build's (reproducible.cmake).
# Checked here, so that one that gives no time stops cpack before it makes a
# package.
include("${CMAKE_CURRENT_LIST_DIR}/../release-date.cmake")
source_date_epoch(sde)
if(NOT sde STREQUAL "")
  set(CPACK_MERGE_DEMO_EPOCH ${sde})
endif()
# 1980-01-01 00:00:00 UTC: a zip holds no earlier time, and would write that one.
if(CPACK_GENERATOR STREQUAL "ZIP" AND CPACK_MERGE_DEMO_EPOCH LESS 315532800)
  message(FATAL_ERROR "A zip holds no time before 1980-01-01 00:00:00 UTC (315532800): "
                      "SOURCE_DATE_EPOCH is ${CPACK_MERGE_DEMO_EPOCH}")
endif()

# The Debian package: the program and its manual page, and the files of the
# install component "debian" in place of the licence, changelog and README
# of component "upstream": Debian keeps the first two in its own forms, and
# its README names those.
# Its Depends: field comes from dpkg-shlibdeps, without which CPack would
# make it with none, and CPackDeb needs file: stop here, naming the package.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 dir)
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project)
  set(CPACK_INSTALL_CMAKE_PROJECTS ${dir} ${project} Unspecified / ${dir} ${project} debian /)
  # As CPackDeb looks for it: a file it may not run is not found (CMP0109).
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW)
  find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
  find_program(FILE_EXECUTABLE file)
  cmake_policy(POP)
  if(NOT SHLIBDEPS_EXECUTABLE)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps for its Depends: field: "
                        "install dpkg-dev (apt-get install dpkg-dev)")
  endif()
  # CPackDeb finds the programs to strip and to pass to dpkg-shlibdeps by it.
  if(NOT FILE_EXECUTABLE)
    message(FATAL_ERROR "The Debian package needs the file utility: install file "
                        "(apt-get install file)")
  endif()
endif()

# The source tarball is git's: cmake --build BUILD-DIR --target source_tarball
# (cmake/source-tarball.cmake). CPack's would be the source folder as it
# lies, build folders and all.
if(CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR "The source tarball is made by git archive: "
                      "cmake --build <build folder> --target source_tarball")
endif()
