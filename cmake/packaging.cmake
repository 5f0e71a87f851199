# Packages with CPack: a Debian package and a tarball on Linux, a zip on
# Windows (in the build folder, cpack makes them all, as the package target
# does, or cpack -G DEB, -G TGZ, -G ZIP each); and the source tarball, which
# git makes (source-tarball.cmake). tools/release makes a release's four. Every
# name and field in them comes from project(): the version is written
# nowhere else. Their dates are the release's (reproducible.cmake).

set(CPACK_PACKAGE_NAME merge-demo)
set(CPACK_PACKAGE_VENDOR "the merge_demo authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "merge_demo fills one list with the even numbers 0 to 18 and another with\n"
    "the odd numbers 1 to 17, prints both, merges the second into the first,\n"
    "prints the result and waits for a key. Its messages are in Russian, in\n"
    "CP866, the code page of a Russian Windows console. On a UTF-8 terminal\n"
    "luit or konwert show them as they are written.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Values written to CPackConfig.cmake as they are, whatever the characters
# in the paths.
set(CPACK_VERBATIM_VARIABLES ON)
# CPack's source package stops and names the source tarball's own target
# (cmake/cpack/generator.cmake).
set(CPACK_SOURCE_GENERATOR TGZ)

# The scripts cpack runs: cmake/cpack/generator.cmake chooses what each
# package holds, and cmake/cpack/made.cmake makes each package again where
# CPack leaves something to the machine or the user (see there), and checks
# the .deb's Depends:.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack/generator.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/made.cmake)
# The time the build writes (reproducible.cmake), which made.cmake gives the
# packages' files.
set(CPACK_MERGE_DEMO_EPOCH ${MERGE_DEMO_EPOCH})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# Debian: a package lintian has nothing to say about.
# A package needs a maintainer address; no person maintains this one, so the
# address is on the reserved .invalid domain, where no mail can go.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the merge_demo authors <merge-demo@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the README uses to show the CP866 report on a UTF-8 terminal.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "luit, konwert")

# The files only the Debian package holds, in the install component "debian"
# that cmake/cpack/generator.cmake gives the DEB generator: the copyright file in
# Debian's format, the changelogs where Debian keeps them (CHANGELOG.md as
# changelog.gz, and a Debian changelog of this version and date), the README
# that names those (install.cmake) and lintian's overrides. The licence,
# CHANGELOG.md and the README that names them are left out of it.
if(NOT WIN32)
  configure_file(cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
  include(gzip)
  gzip_file(debian_changelog ${PROJECT_BINARY_DIR}/changelog.Debian ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
  gzip_file(upstream_changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES cmake/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
                ${PROJECT_BINARY_DIR}/changelog.Debian.gz ${PROJECT_BINARY_DIR}/readme-debian/README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME merge-demo COMPONENT debian EXCLUDE_FROM_ALL)
endif()

include(CPack)
include(source-tarball)
