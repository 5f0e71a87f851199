# Read by cpack once for each generator, before it stages any file.

# The Debian package: the program, its manual page and README, and the files
# of the install component "debian" in place of the licence and changelog as
# they stand (component "upstream"), which Debian keeps in its own forms.
# Its Depends: field comes from dpkg-shlibdeps, without which CPack would
# make it with none: stop here instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 dir)
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project)
  set(CPACK_INSTALL_CMAKE_PROJECTS ${dir} ${project} Unspecified / ${dir} ${project} debian /)
  # As CPackDeb looks for it: a file it may not run is not found (CMP0109).
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW)
  find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
  cmake_policy(POP)
  if(NOT SHLIBDEPS_EXECUTABLE)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps for its Depends: field: "
                        "install dpkg-dev (apt-get install dpkg-dev)")
  endif()
endif()

# The source tarball. CPack matches each pattern against whole paths, so
# every pattern starts at the source folder: a checkout in /home/me/build/
# is not a build folder. Left out: git's own files, the presets' build/, and
# every other folder that holds a CMakeCache.txt, the mark of a build folder.
if(CPACK_INSTALLED_DIRECTORIES)
  list(GET CPACK_INSTALLED_DIRECTORIES 0 source)
  file(GLOB caches "${source}/*/CMakeCache.txt" "${source}/*/*/CMakeCache.txt")
  set(build_dirs "${source}/build")
  foreach(cache IN LISTS caches)
    get_filename_component(dir "${cache}" DIRECTORY)
    list(APPEND build_dirs "${dir}")
  endforeach()
  set(CPACK_IGNORE_FILES "")
  foreach(path IN LISTS build_dirs ITEMS "${source}/.git")
    string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" path "${path}")
    list(APPEND CPACK_IGNORE_FILES "^${path}(/|$)")
  endforeach()
endif()
