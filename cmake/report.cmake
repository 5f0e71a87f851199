# The report as the documents the build makes show it, and its size, from
# its one home, tests/support/report.txt (UTF-8, no line end after its last
# line), for configure_file:
#
#   MERGE_DEMO_REPORT_MAN         the manual page's copy: every character
#                                 outside ASCII as groff's \[uXXXX], which
#                                 every groff reads whatever its input
#                                 encoding; no trailing blanks
#   MERGE_DEMO_REPORT_TXT         README.txt's copy: indented by two, no
#                                 trailing blanks
#   MERGE_DEMO_REPORT_BYTES       its size in CP866, one byte a character
#   MERGE_DEMO_REPORT_BYTES_CRLF  the same with CR LF line ends
#
# README.md's copy and size are written by hand, and .ci/report-copies holds
# them to report.txt.

include_guard(GLOBAL)

# no_trailing_blanks(VARIABLE): VARIABLE's lines without their trailing blanks.
function(no_trailing_blanks variable)
  string(REGEX REPLACE " +\n" "\n" text "${${variable}}")
  string(REGEX REPLACE " +$" "" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# report_copies(REPORT): sets the variables above, in the caller's scope,
# from the report in the file REPORT, and configures again when it changes.
function(report_copies report)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${report})

  # The report byte by byte: ASCII as it is, each UTF-8 sequence decoded to
  # its code point and written as groff's escape; and its characters and
  # line ends counted.
  file(READ ${report} hex HEX)
  string(LENGTH "${hex}" end)
  set(man "")
  set(characters 0)
  set(line_ends 0)
  set(at 0)
  while(at LESS end)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR byte "0x${byte}")
    math(EXPR at "${at} + 2")
    math(EXPR characters "${characters} + 1")
    if(byte LESS 128)
      if(byte EQUAL 10)
        math(EXPR line_ends "${line_ends} + 1")
      endif()
      string(ASCII ${byte} character)
      string(APPEND man "${character}")
      continue()
    elseif(byte LESS 192)
      message(FATAL_ERROR "${report} is not UTF-8: a stray continuation byte")
    elseif(byte LESS 224)
      set(more 1)
      math(EXPR code "${byte} & 31")
    elseif(byte LESS 240)
      set(more 2)
      math(EXPR code "${byte} & 15")
    else()
      set(more 3)
      math(EXPR code "${byte} & 7")
    endif()
    foreach(i RANGE 1 ${more})
      string(SUBSTRING "${hex}" ${at} 2 byte)
      math(EXPR at "${at} + 2")
      if(NOT byte MATCHES "^[89ab]")
        message(FATAL_ERROR "${report} is not UTF-8: a sequence cut short")
      endif()
      math(EXPR code "(${code} << 6) | (0x${byte} & 63)")
    endforeach()
    math(EXPR code "${code}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${code}" 2 -1 code)
    string(TOUPPER "${code}" code)
    string(LENGTH "${code}" digits)
    while(digits LESS 4)
      string(PREPEND code 0)
      math(EXPR digits "${digits} + 1")
    endwhile()
    string(APPEND man "\\[u${code}]")
  endwhile()

  no_trailing_blanks(man)
  set(MERGE_DEMO_REPORT_MAN "${man}" PARENT_SCOPE)

  file(READ ${report} txt)
  no_trailing_blanks(txt)
  # Indented by two, but for the empty lines.
  string(REGEX REPLACE "\n([^\n])" "\n  \\1" txt "\n${txt}")
  string(SUBSTRING "${txt}" 1 -1 txt)
  set(MERGE_DEMO_REPORT_TXT "${txt}" PARENT_SCOPE)

  set(MERGE_DEMO_REPORT_BYTES ${characters} PARENT_SCOPE)
  math(EXPR crlf "${characters} + ${line_ends}")
  set(MERGE_DEMO_REPORT_BYTES_CRLF ${crlf} PARENT_SCOPE)
endfunction()

report_copies(${PROJECT_SOURCE_DIR}/tests/support/report.txt)
