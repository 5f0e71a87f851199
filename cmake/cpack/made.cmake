# Run by cpack once it has made a package, before it copies it out
# (CPACK_POST_BUILD_SCRIPTS). CPack 3.25 leaves some of a package's bytes to
# the machine and to the user that make it; each package is made again here
# from the same files, so that anyone's build of one commit gives the same
# bytes:
# - every file and folder gets its owner's rights for all, less writing
#   (0644, or 0755 where the owner may run it), whatever the umask, and one
#   time, the one place that sets them: CPACK_MERGE_DEMO_EPOCH, which
#   generator.cmake sets and checks, SOURCE_DATE_EPOCH if cpack runs with it
#   set, otherwise the time the build was configured with, the release's
#   (MERGE_DEMO_EPOCH, cmake/reproducible.cmake). dpkg-deb is given it too,
#   for the times of a .deb's ar members.
# - an archive (.tar.gz, .zip) lists its files in name order, not in the
#   order the file system lists a folder's. The tarball records owner and
#   group 0 and no names (GNU tar), the zip no owner at all and its times in
#   UTC (Info-ZIP's zip -X).
# - a .deb's Installed-Size adds its folders' sizes on this file system, and
#   the modes of its ar members come from the umask: dpkg-deb, Debian's own
#   tool, makes it again from the same files and control data, owned by
#   root, with Installed-Size counted as dpkg-gencontrol counts it.
# A .deb with no Depends: field is removed, and cpack fails.
# On a host that is not Unix, CPack's own archives are left as they are.

if(NOT CMAKE_HOST_UNIX)
  return()
endif()

set(epoch ${CPACK_MERGE_DEMO_EPOCH})

# tool(VAR NAME PACKAGE): VAR is the program NAME, which Debian's PACKAGE has.
function(tool var name package)
  find_program(${var} ${name})
  if(NOT ${var})
    message(FATAL_ERROR "Making this package needs ${name} (Debian: ${package})")
  endif()
endfunction()

# settle(TREE): the modes and times above, on every file and folder in TREE.
function(settle tree)
  execute_process(COMMAND chmod -R u+rwX,go=u-w "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find "${tree}" -exec touch -h -d "@${epoch}" {} + COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# staged(TOP): the staged files settled, and listed without their folders
# in name order in TOP/files-in-order.txt, relative to TOP, the folder
# above them.
function(staged top_var)
  settle("${CPACK_TEMPORARY_DIRECTORY}")
  get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${top}" "${CPACK_TEMPORARY_DIRECTORY}/*")
  list(SORT files)
  string(JOIN "\n" list ${files})
  file(WRITE "${top}/files-in-order.txt" "${list}\n")
  set(${top_var} "${top}" PARENT_SCOPE)
endfunction()

# tgz(ARCHIVE): ARCHIVE made again from the staged files.
function(tgz archive)
  tool(TAR_EXECUTABLE tar tar)
  tool(GZIP_EXECUTABLE gzip gzip)
  staged(top)
  execute_process(COMMAND ${TAR_EXECUTABLE} --format=gnu --owner=0 --group=0 --numeric-owner
                          --no-recursion --files-from=files-in-order.txt -cf -
                  COMMAND ${GZIP_EXECUTABLE} -9n
                  OUTPUT_FILE "${archive}" WORKING_DIRECTORY "${top}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# zip(ARCHIVE): ARCHIVE made again from the staged files.
function(zip archive)
  tool(ZIP_EXECUTABLE zip zip)
  staged(top)
  file(REMOVE "${archive}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ZIP_EXECUTABLE} -X -q "${archive}" -@
                  INPUT_FILE "${top}/files-in-order.txt" WORKING_DIRECTORY "${top}"
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# deb(PACKAGE): PACKAGE made again with dpkg-deb.
function(deb package)
  tool(DPKG_DEB_EXECUTABLE dpkg-deb dpkg)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/dpkg-deb")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${DPKG_DEB_EXECUTABLE} --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "\nDepends: [^\n]")
    file(REMOVE "${package}")
    message(FATAL_ERROR "The Debian package came out with no Depends: field; removed. "
                        "dpkg-shlibdeps (Debian: dpkg-dev) fills it.")
  endif()

  # dpkg-gencontrol's count: a file's size in KiB rounded up, 1 for a folder.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  set(kib 0)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_DIRECTORY "${tree}/${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${tree}/${entry}" size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    endif()
  endforeach()
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  settle("${tree}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          ${DPKG_DEB_EXECUTABLE} --root-owner-group -Zgzip --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(CPACK_GENERATOR STREQUAL "DEB")
    deb("${package}")
  elseif(CPACK_GENERATOR STREQUAL "TGZ")
    tgz("${package}")
  elseif(CPACK_GENERATOR STREQUAL "ZIP")
    zip("${package}")
  endif()
endforeach()
