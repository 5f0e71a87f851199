# Read by cpack once for each generator: the Debian package also gets the
# files of the install component "debian".
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 dir)
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${dir} ${project} debian /)
endif()
