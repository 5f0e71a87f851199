# What is installed: the program, its manual page and its documents. The GNU
# layout elsewhere; on Windows one folder, as a zip is unpacked and used.

# Named after the package, merge-demo (a Debian package name has no "_"), so
# that every document is in the one folder Debian looks in.
set(CMAKE_INSTALL_DOCDIR share/doc/merge-demo CACHE PATH "Documentation (share/doc/merge-demo)")
include(GNUInstallDirs)

if(WIN32)
  # For someone on Windows, in CR LF (cmake/windows.cmake).
  install(PROGRAMS $<TARGET_FILE:merge_demo> DESTINATION .)
  if(CMAKE_STRIP)
    # A stripped install (cmake --install --strip, and the zip) strips it
    # here, keeping the time stamp that the linker wrote in its PE header
    # (-p, windows.cmake): CMake's own strip would write a time of its own.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" -p \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:merge_demo>\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  endif()
  install(FILES ${MERGE_DEMO_WINDOWS_DOCS} DESTINATION .)
  return()
endif()

install(TARGETS merge_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  # A stripped install (cmake --install --strip, and the packages) drops the
  # compilers' notes too, as Debian's dh_strip does.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:merge_demo>\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endif()
# The Debian package holds these in Debian's forms instead (packaging.cmake),
# and a README that names those: the licence as copyright, CHANGELOG.md as
# changelog.gz. A package built by dh gets those forms from dh, which
# installs debian/copyright and takes CHANGELOG.md from the sources
# (dh_installchangelogs): with MERGE_DEMO_DEBIAN_DOCS only that README is
# installed, so that no second licence or changelog is left beside them.
include(readme)
installed_readme(${PROJECT_BINARY_DIR}/readme/README.md LICENSE CHANGELOG.md)
installed_readme(${PROJECT_BINARY_DIR}/readme-debian/README.md copyright changelog.gz)
if(MERGE_DEMO_DEBIAN_DOCS)
  install(FILES ${PROJECT_BINARY_DIR}/readme-debian/README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT upstream)
else()
  install(FILES ${PROJECT_BINARY_DIR}/readme/README.md LICENSE CHANGELOG.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT upstream)
endif()
include(manpage)
