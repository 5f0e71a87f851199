# The one reader of the release's date in CHANGELOG.md, and of
# SOURCE_DATE_EPOCH: included by reproducible.cmake when the build is
# configured and by cpack/generator.cmake when cpack runs, and run by the CI
# scripts, which print what it reads:
#
#   cmake [-DCHANGELOG=FILE] -P cmake/release-date.cmake
#
# prints "TOP VERSION DATE EPOCH": the top entry's version (or Unreleased),
# the version and day of the entry that dates the build, and the time the
# build writes, SOURCE_DATE_EPOCH if it is set, or else that day at 00:00:00
# UTC. FILE is this checkout's CHANGELOG.md unless it is given. A changelog
# or a SOURCE_DATE_EPOCH that gives no such time stops it, and says why.

# The latest time every package can hold: an exe's PE header holds it in 32
# bits, 2106-02-07 06:28:15 UTC; a zip's times end in 2107.
set(latest_epoch 4294967295)

# source_date_epoch(VAR): VAR is SOURCE_DATE_EPOCH, or empty where it is not
# set or empty, as string(TIMESTAMP) takes it. Anything but a count of
# seconds from 0 to latest_epoch in digits alone stops here: touch, tar and
# dpkg-deb would each read another, or fail after CPack made a package.
function(source_date_epoch var)
  set(sde "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT sde STREQUAL "" AND (NOT sde MATCHES "^[0-9]+$" OR sde GREATER latest_epoch))
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${sde}\", where a count of seconds since "
                        "1970-01-01 00:00:00 UTC is due, in digits alone, at most ${latest_epoch}")
  endif()
  set(${var} "${sde}" PARENT_SCOPE)
endfunction()

# timestamp_at(VAR FORMAT EPOCH): string(TIMESTAMP VAR FORMAT UTC) at the
# time EPOCH. string(TIMESTAMP) reads SOURCE_DATE_EPOCH where it is set, not
# the clock: so it is set to EPOCH while it reads, then left as it was, and
# unset where it was unset, since an empty one stops the compiler checks
# that configure makes after (Clang 19: "must be a non-negative decimal
# integer").
function(timestamp_at var format epoch)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP time "${format}" UTC)
  if(DEFINED saved)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${var} "${time}" PARENT_SCOPE)
endfunction()

# release_date(CHANGELOG): reads the heading of CHANGELOG's top entry,
# "## X.Y.Z (YYYY-MM-DD)". Between releases an "## Unreleased" entry may top
# it, as Keep a Changelog keeps one: the entry below it then dates the
# build. Sets release_top (X.Y.Z, or Unreleased), and release_version,
# release_date and release_epoch (the day at 00:00:00 UTC) of the dated entry.
function(release_date changelog)
  get_filename_component(name "${changelog}" NAME)
  if(NOT EXISTS "${changelog}")
    message(FATAL_ERROR "${changelog}: no such file, where the build reads the release's date")
  endif()
  # file(STRINGS) drops a line's CR, so a checkout with CR LF reads the same.
  file(STRINGS "${changelog}" headings REGEX "^## " LIMIT_COUNT 2)
  list(LENGTH headings count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${name} has no entry: the build takes the release's date from "
                        "the heading of its top one, \"## X.Y.Z (YYYY-MM-DD)\"")
  endif()
  list(GET headings 0 heading)
  set(top "")
  set(which "top entry")
  if(heading STREQUAL "## Unreleased")
    set(top Unreleased)
    set(which "entry below \"## Unreleased\"")
    if(count EQUAL 1)
      message(FATAL_ERROR "${name} has no entry below \"## Unreleased\", which would date the build: "
                          "give the release's date in its heading, \"## X.Y.Z (YYYY-MM-DD)\"")
    endif()
    list(GET headings 1 heading)
  endif()
  if(NOT heading MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    message(FATAL_ERROR "${name}'s ${which} gives no date: its heading is \"${heading}\", "
                        "where the build takes the release's date from \"## X.Y.Z (YYYY-MM-DD)\"")
  endif()
  set(version ${CMAKE_MATCH_1})
  set(date ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4})
  if(top STREQUAL "")
    set(top ${version})
  endif()

  # The days from 1970-01-01 to the release, with years counted from March,
  # so that a leap day is a year's last day.
  set(year ${CMAKE_MATCH_2})
  set(month ${CMAKE_MATCH_3})
  set(day ${CMAKE_MATCH_4})
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 12")
  endif()
  math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400
                  + (153 * (${month} - 3) + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR epoch "${days} * 86400")

  # A date such as 2026-02-30 comes back as another day.
  timestamp_at(again "%Y-%m-%d" ${epoch})
  if(NOT again STREQUAL date)
    message(FATAL_ERROR "${name}'s ${which} is dated ${date}, which is no day of the calendar")
  endif()
  if(epoch LESS 0 OR epoch GREATER latest_epoch)
    message(FATAL_ERROR "${name}'s ${which} is dated ${date}: a build can be dated "
                        "from 1970-01-01 to 2106-02-07")
  endif()

  set(release_top ${top} PARENT_SCOPE)
  set(release_version ${version} PARENT_SCOPE)
  set(release_date ${date} PARENT_SCOPE)
  set(release_epoch ${epoch} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED CHANGELOG)
    set(CHANGELOG "${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md")
  endif()
  get_filename_component(CHANGELOG "${CHANGELOG}" ABSOLUTE)
  release_date("${CHANGELOG}")
  source_date_epoch(sde)
  if(sde STREQUAL "")
    set(sde ${release_epoch})
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${release_top} ${release_version} ${release_date} ${sde}")
endif()
