# project_hardening: what a Linux distribution expects of the program it
# ships (checked fortified calls, stack protection, a read-only relocation
# table bound at start-up). Linked by the shipped program only, and only in
# optimised builds: glibc's fortified calls need optimisation, and a
# sanitizer build has checks of its own.

add_library(project_hardening INTERFACE)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT MSVC)
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  # -U first: some compilers define _FORTIFY_SOURCE already.
  target_compile_options(project_hardening INTERFACE
                         $<${optimised}:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong>)
  target_link_options(project_hardening INTERFACE $<${optimised}:LINKER:-z,relro,-z,now>)
endif()
