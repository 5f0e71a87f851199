# Run by cpack once it has made a package, before it copies it out
# (CPACK_POST_BUILD_SCRIPTS). CPack 3.25 leaves some of a package's bytes to
# the machine that makes it; each package is made again here from the same
# staged files so that two builds of one commit give the same bytes:
# - an archive (.tar.gz, .zip, the source tarball) lists its files in the
#   order the file system lists a folder's, which differs from one file
#   system to another: here in name order. A zip holds local times: here UTC.
# - a .deb's Installed-Size adds its folders' sizes on this file system, and
#   the modes of its ar members come from the umask: dpkg-deb, Debian's own
#   tool, makes it again from the same files and control data, with
#   Installed-Size counted as dpkg-gencontrol counts it.
# Both tools take every time stamp from SOURCE_DATE_EPOCH when it is set.
# A .deb with no Depends: field is removed, and cpack fails.

# pack(ARCHIVE FORMAT TAR-FLAGS): ARCHIVE made again from the staged files.
function(pack archive format flags)
  get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${top}" "${CPACK_TEMPORARY_DIRECTORY}/*")
  list(SORT files)
  string(JOIN "\n" list ${files})
  file(WRITE "${top}/files-in-order.txt" "${list}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${flags} "${archive}" --format=${format}
                          --files-from=files-in-order.txt
                  WORKING_DIRECTORY "${top}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# deb(PACKAGE): PACKAGE made again with dpkg-deb.
function(deb package)
  find_program(DPKG_DEB_EXECUTABLE dpkg-deb)
  if(NOT DPKG_DEB_EXECUTABLE)
    message(FATAL_ERROR "The Debian package needs dpkg-deb (Debian: dpkg)")
  endif()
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

  execute_process(COMMAND chmod -R u+rwX,go=u-w "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${DPKG_DEB_EXECUTABLE} --root-owner-group -Zgzip --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(CPACK_GENERATOR STREQUAL "DEB")
    deb("${package}")
  elseif(CPACK_GENERATOR STREQUAL "TGZ")
    pack("${package}" paxr czf)
  elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(ENV{TZ} UTC0)
    pack("${package}" zip cf)
  endif()
endforeach()
