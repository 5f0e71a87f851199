# The report as the documents the build makes show it, and its size, from
# its one home, tests/support/report.txt (UTF-8, no line end after its last
# line), for configure_file:
#
#   MERGE_DEMO_REPORT_MAN         the manual page's copy: every character
#                                 outside ASCII as groff's \[uXXXX], which
#                                 every groff reads whatever its input
#                                 encoding, and the ASCII that groff would
#                                 not show as it is in its escape (below);
#                                 no trailing blanks
#   MERGE_DEMO_REPORT_TXT         README.txt's copy: indented by two, no
#                                 trailing blanks
#   MERGE_DEMO_REPORT_BYTES       its size in CP866, one byte a character
#   MERGE_DEMO_REPORT_BYTES_CRLF  the same with CR LF line ends
#
# A character that CP866 lacks stops configure, naming its line: the program
# could not write it. CP866's characters are iconv's, the tests' reference
# (glibc's on Linux, libiconv's on macOS); where there is no iconv, as on
# most Windows machines, configure says so and does not check them.
#
# README.md's copy and size are written by hand, and .ci/report-copies holds
# them to report.txt.
#
# Run as a script, it checks a report of one's own, and configures one
# template with it, as .ci/report-copies does with its cases:
#
#   cmake -DREPORT=FILE [-DTEMPLATE=FILE -DOUTPUT=FILE] -P cmake/report.cmake

include_guard(GLOBAL)
find_program(ICONV_EXECUTABLE iconv)

# The ASCII characters that groff does not show as they are, by their code,
# in the escapes that show them on every device. A backslash begins an
# escape. groff 1.23 shows - ' ` ^ ~ as U+2010, U+2019, U+2018, U+02C6 and
# U+02DC on UTF-8 terminals, unless a site's man.local maps them back, as
# Debian's does. A line that begins with ' or . is a request: the escape
# takes care of ', and \& before a . makes it text.
set(groff_92 [[\(rs]])
set(groff_45 [[\-]])
set(groff_39 [[\(aq]])
set(groff_96 [[\(ga]])
set(groff_94 [[\(ha]])
set(groff_126 [[\(ti]])

# no_trailing_blanks(VARIABLE): VARIABLE's lines without their trailing blanks.
function(no_trailing_blanks variable)
  string(REGEX REPLACE " +\n" "\n" text "${${variable}}")
  string(REGEX REPLACE " +$" "" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# report_copies(REPORT): sets the variables above, in the caller's scope,
# from the report in the file REPORT, and configures again when it changes.
function(report_copies report)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${report})
  endif()

  # The report as iconv keeps it through CP866 and back: without the
  # characters CP866 lacks, the first of which the walk below finds. Every
  # byte is a character of CP866, so the way back fails only where this
  # iconv has no CP866.
  set(check FALSE)
  if(ICONV_EXECUTABLE)
    execute_process(COMMAND ${ICONV_EXECUTABLE} -c -f UTF-8 -t CP866 INPUT_FILE ${report}
                    COMMAND ${ICONV_EXECUTABLE} -f CP866 -t UTF-8
                    OUTPUT_VARIABLE kept ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE
                    RESULTS_VARIABLE results)
    list(GET results 1 back)
    if(back STREQUAL "0")
      string(HEX "${kept}" kept)
      set(check TRUE)
    else()
      message(NOTICE "${ICONV_EXECUTABLE} has no CP866 (${why}): "
                     "the characters of ${report} are not checked against it")
    endif()
  else()
    message(NOTICE "No iconv: the characters of ${report} are not checked against CP866")
  endif()

  # The report character by character, each UTF-8 sequence decoded to its
  # code point: held to what iconv kept of it, written for groff, and its
  # characters and line ends counted.
  file(READ ${report} text)
  file(READ ${report} hex HEX)
  string(LENGTH "${hex}" end)
  set(man "")
  set(characters 0)
  set(line_ends 0)
  set(at 0)
  set(kept_at 0)
  set(line_start TRUE)
  while(at LESS end)
    set(from ${at})
    string(SUBSTRING "${hex}" ${at} 2 lead)
    math(EXPR lead "0x${lead}")
    math(EXPR at "${at} + 2")
    math(EXPR characters "${characters} + 1")
    math(EXPR line "${line_ends} + 1")
    set(code ${lead})
    set(more 0)
    if(lead GREATER_EQUAL 240)
      set(more 3)
      math(EXPR code "${lead} & 7")
    elseif(lead GREATER_EQUAL 224)
      set(more 2)
      math(EXPR code "${lead} & 15")
    elseif(lead GREATER_EQUAL 192)
      set(more 1)
      math(EXPR code "${lead} & 31")
    elseif(lead GREATER_EQUAL 128)
      message(FATAL_ERROR "${report}:${line}: not UTF-8: a stray continuation byte")
    endif()
    while(more GREATER 0)
      string(SUBSTRING "${hex}" ${at} 2 byte)
      math(EXPR at "${at} + 2")
      if(NOT byte MATCHES "^[89ab]")
        message(FATAL_ERROR "${report}:${line}: not UTF-8: a sequence cut short")
      endif()
      math(EXPR code "(${code} << 6) | (0x${byte} & 63)")
      math(EXPR more "${more} - 1")
    endwhile()
    # Its code point as groff and Unicode write it: four hex digits or more.
    math(EXPR code "${code}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${code}" 2 -1 code)
    string(TOUPPER "${code}" code)
    string(LENGTH "${code}" digits)
    while(digits LESS 4)
      string(PREPEND code 0)
      math(EXPR digits "${digits} + 1")
    endwhile()

    math(EXPR length "${at} - ${from}")
    if(check)
      string(SUBSTRING "${hex}" ${from} ${length} sequence)
      string(SUBSTRING "${kept}" ${kept_at} ${length} same)
      if(NOT same STREQUAL sequence)
        math(EXPR offset "${from} / 2")
        math(EXPR bytes "${length} / 2")
        string(SUBSTRING "${text}" ${offset} ${bytes} character)
        message(FATAL_ERROR "${report}:${line}: \"${character}\" (U+${code}) is not in CP866, "
                            "so the program cannot write it")
      endif()
      math(EXPR kept_at "${kept_at} + ${length}")
    endif()

    if(line_start AND lead EQUAL 46)
      string(APPEND man [[\&]])
    endif()
    if(lead GREATER 127)
      string(APPEND man "\\[u${code}]")
    elseif(DEFINED groff_${lead})
      string(APPEND man "${groff_${lead}}")
    else()
      string(ASCII ${lead} character)
      string(APPEND man "${character}")
    endif()
    set(line_start FALSE)
    if(lead EQUAL 10)
      math(EXPR line_ends "${line_ends} + 1")
      set(line_start TRUE)
    endif()
  endwhile()

  no_trailing_blanks(man)
  set(MERGE_DEMO_REPORT_MAN "${man}" PARENT_SCOPE)

  set(txt "${text}")
  no_trailing_blanks(txt)
  # Indented by two, but for the empty lines.
  string(REGEX REPLACE "\n([^\n])" "\n  \\1" txt "\n${txt}")
  string(SUBSTRING "${txt}" 1 -1 txt)
  set(MERGE_DEMO_REPORT_TXT "${txt}" PARENT_SCOPE)

  set(MERGE_DEMO_REPORT_BYTES ${characters} PARENT_SCOPE)
  math(EXPR crlf "${characters} + ${line_ends}")
  set(MERGE_DEMO_REPORT_BYTES_CRLF ${crlf} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  report_copies(${REPORT})
  if(DEFINED TEMPLATE)
    configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
  endif()
else()
  report_copies(${PROJECT_SOURCE_DIR}/tests/support/report.txt)
endif()
