# What only the Windows build has: with MinGW-w64, programs linked
# statically; a version resource, which Explorer's Details tab and
# (Get-Item merge_demo.exe).VersionInfo show; the time stamp in the exe's PE
# header; and the documents of its zip, written for someone on Windows, in
# CR LF: README.txt, CHANGELOG.txt and LICENSE.txt (MERGE_DEMO_WINDOWS_DOCS,
# which install.cmake installs). All from project(), the licence, the
# changelog and the report (report.cmake).

if(NOT WIN32)
  return()
endif()
enable_language(RC)

if(MINGW)
  # Programs, ours and the tests', that run without MinGW's runtime DLLs
  # beside them.
  target_link_options(project_options INTERFACE -static)
endif()

# The PE header's time stamp: the build's time (reproducible.cmake), not the
# link's. GNU ld takes it from SOURCE_DATE_EPOCH, and a stripped install
# keeps it (install.cmake).
set_property(TARGET merge_demo PROPERTY CXX_LINKER_LAUNCHER
             ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${MERGE_DEMO_EPOCH})

# A Windows version has four numbers; project(VERSION) may give fewer.
set(MERGE_DEMO_VERSION_NUMBERS "")
foreach(part MAJOR MINOR PATCH TWEAK)
  set(number "${PROJECT_VERSION_${part}}")
  if(number STREQUAL "")
    set(number 0)
  endif()
  list(APPEND MERGE_DEMO_VERSION_NUMBERS ${number})
endforeach()
list(JOIN MERGE_DEMO_VERSION_NUMBERS "," MERGE_DEMO_VERSION_NUMBERS)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE MERGE_DEMO_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT MERGE_DEMO_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line that begins with \"Copyright \"")
endif()
configure_file(cmake/windows/version.rc.in ${PROJECT_BINARY_DIR}/version.rc @ONLY)
if(CMAKE_RC_COMPILER MATCHES "windres")
  # windres runs its preprocessor on a command line of its own making, which
  # it splits at blanks, and adds the folder of the file it is given as an
  # include folder: a path with a blank, $ or ' breaks it (and at some
  # lengths makes it read past its own arguments). So it is given the file's
  # bare name, in the file's folder, and the object it writes is linked.
  set(object ${PROJECT_BINARY_DIR}/version.rc${CMAKE_CXX_OUTPUT_EXTENSION})
  add_custom_command(OUTPUT ${object}
                     COMMAND ${CMAKE_RC_COMPILER} -O coff version.rc ${object}
                     DEPENDS ${PROJECT_BINARY_DIR}/version.rc
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(merge_demo PRIVATE ${object})
else()
  target_sources(merge_demo PRIVATE ${PROJECT_BINARY_DIR}/version.rc)
endif()

# crlf_file(SOURCE OUTPUT): OUTPUT is SOURCE with CR LF line ends, written
# only when that changes it, as configure_file writes.
function(crlf_file source output)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  # Compared by their sums: file(READ) would drop the CRs.
  string(SHA256 new "${text}")
  set(old "")
  if(EXISTS ${output})
    file(SHA256 ${output} old)
  endif()
  if(NOT old STREQUAL new)
    file(WRITE ${output} "${text}")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

set(docs ${PROJECT_BINARY_DIR}/windows)
# UTF-8, marked as such for Notepad by a byte order mark.
string(ASCII 239 187 191 MERGE_DEMO_BOM)
include(report)
# NEWLINE_STYLE ends the template's lines, not those of the report's copy.
string(REPLACE "\n" "\r\n" MERGE_DEMO_REPORT_TXT "${MERGE_DEMO_REPORT_TXT}")
configure_file(cmake/windows/README.txt.in ${docs}/README.txt @ONLY NEWLINE_STYLE CRLF)
crlf_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${docs}/CHANGELOG.txt)
crlf_file(${PROJECT_SOURCE_DIR}/LICENSE ${docs}/LICENSE.txt)
set(MERGE_DEMO_WINDOWS_DOCS ${docs}/README.txt ${docs}/CHANGELOG.txt ${docs}/LICENSE.txt)
