# project_hardening: what a Linux distribution expects of the program it
# ships (checked fortified calls, stack protection, a read-only relocation
# table bound at start-up). Linked by the shipped program only, and only in
# optimised builds: glibc's fortified calls need optimisation, and a
# sanitizer build has checks of its own.
#
# Each is ours only where no one chose it: a fortify level, a stack
# protector or a link flag that the flags CMake passes name (CXXFLAGS,
# LDFLAGS, a distribution's or the user's), or that the compiler defines by
# itself with them (as Ubuntu's does _FORTIFY_SOURCE=3), stays theirs.
# Configure checks each optimised configuration, and says what it adds.

add_library(project_hardening INTERFACE)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR MSVC)
  return()
endif()

include(CheckCXXSourceCompiles)

# defined_by_compiler(VAR CONFIG MACRO...): VAR is true where the compiler,
# given the flags CMake passes for CONFIG, defines one of the macros.
function(defined_by_compiler var config)
  list(JOIN ARGN ") || defined(" any)
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${config})
  set(CMAKE_REQUIRED_QUIET ON)
  # Asked again only where the flags have changed since it was last asked,
  # so that configuring again writes none of the build's files anew.
  string(TOUPPER ${config} upper)
  set(flags "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}")
  if(NOT flags STREQUAL "${${var}_flags}")
    unset(${var} CACHE)
    set(${var}_flags "${flags}" CACHE INTERNAL "the flags ${var} was asked with")
  endif()
  check_cxx_source_compiles("#if !(defined(${any}))\n#error none\n#endif\nint main() {}" ${var})
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

if(CMAKE_CONFIGURATION_TYPES)
  set(configs ${CMAKE_CONFIGURATION_TYPES})
else()
  set(configs ${CMAKE_BUILD_TYPE})
endif()
foreach(config IN LISTS configs)
  if(NOT config MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    continue()
  endif()
  string(TOUPPER ${config} upper)
  set(compile "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}")
  # CMake passes the compile flags when it links, too.
  set(link "${compile} ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${upper}}")
  set(ours "")
  defined_by_compiler(merge_demo_fortify_${config} ${config} _FORTIFY_SOURCE)
  if(NOT merge_demo_fortify_${config} AND NOT compile MATCHES "_FORTIFY_SOURCE")
    list(APPEND ours -D_FORTIFY_SOURCE=2)
  endif()
  defined_by_compiler(merge_demo_ssp_${config} ${config} __SSP__ __SSP_STRONG__ __SSP_ALL__
                      __SSP_EXPLICIT__)
  if(NOT merge_demo_ssp_${config} AND NOT compile MATCHES "-f(no-)?stack-protector")
    list(APPEND ours -fstack-protector-strong)
  endif()
  target_compile_options(project_hardening INTERFACE $<$<CONFIG:${config}>:${ours}>)
  set(linked "")
  if(NOT link MATCHES "-z[ ,]*(no)?relro")
    list(APPEND linked -z,relro)
  endif()
  if(NOT link MATCHES "-z[ ,]*(now|lazy)")
    list(APPEND linked -z,now)
  endif()
  list(JOIN linked "," linked)
  if(linked)
    target_link_options(project_hardening INTERFACE $<$<CONFIG:${config}>:LINKER:${linked}>)
    list(APPEND ours -Wl,${linked})
  endif()
  if(NOT ours)
    set(ours "nothing: the flags chose each")
  endif()
  list(JOIN ours " " ours)
  message(STATUS "Hardening of ${config}, where the flags chose none: ${ours}")
endforeach()
