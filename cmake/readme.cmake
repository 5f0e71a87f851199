# The README that a package installs, for someone who has the program:
# README.md without its sections on getting it (building, installing, the
# platforms CI builds on), and with its links to the licence and changelog
# naming the files beside it in that package.
#
# installed_readme(OUTPUT LICENCE CHANGELOG): OUTPUT is that README, for a
# package that holds the licence as LICENCE and the changelog as CHANGELOG.

set(readme_sources_only "Build it and run it" "Install" "Platforms")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/README.md)

function(installed_readme output licence changelog)
  file(READ ${PROJECT_SOURCE_DIR}/README.md text)
  foreach(heading IN LISTS readme_sources_only)
    # From the section's heading to the next one of its level, or the end.
    string(FIND "${text}" "\n## ${heading}\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "README.md has no section \"## ${heading}\", which the installed README leaves out")
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${text}" 0 ${start} head)
    string(SUBSTRING "${text}" ${start} -1 rest)
    string(FIND "${rest}" "\n## " end)
    if(end EQUAL -1)
      set(rest "")
    else()
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()
    set(text "${head}${rest}")
  endforeach()
  foreach(link IN ITEMS "LICENSE;${licence}" "CHANGELOG.md;${changelog}")
    list(GET link 0 from)
    list(GET link 1 to)
    string(FIND "${text}" "[${from}](${from})" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "README.md has no link [${from}](${from}) for the installed README to name ${to}")
    endif()
    string(REPLACE "[${from}](${from})" "`${to}`" text "${text}")
  endforeach()
  # Written only when it changes, so that a new configure rebuilds nothing.
  file(WRITE ${output}.new "${text}")
  configure_file(${output}.new ${output} COPYONLY)
  file(REMOVE ${output}.new)
endfunction()
