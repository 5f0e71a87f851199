# Cross-builds the Windows program with Clang for 64-bit MinGW-w64, on
# MinGW-w64's own libraries and libstdc++ (Debian: clang, g++-mingw-w64-x86-64),
# and runs its tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-windows-gnu)
# The version resource is compiled by MinGW-w64's own resource compiler.
set(CMAKE_RC_COMPILER ${triple}-windres)

# Debian's Clang finds MinGW's C headers and libraries in /usr/${triple}, but
# not its libstdc++: that lives in GCC's folder, /usr/lib/gcc/${triple}/12-posix
# or 12-win32, whose name Clang does not take for a version. The MinGW GCC
# knows the folder of the thread model chosen for it, so we ask it.
execute_process(COMMAND ${triple}-g++ -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR NOT EXISTS "${libgcc}")
  message(FATAL_ERROR "${triple}-g++ not found: Clang needs MinGW-w64's libstdc++ "
                      "(Debian: g++-mingw-w64-x86-64)")
endif()
get_filename_component(gcc_dir "${libgcc}" DIRECTORY)
set(cxx_include ${gcc_dir}/include/c++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib++-isystem ${cxx_include} -stdlib++-isystem ${cxx_include}/${triple} -stdlib++-isystem ${cxx_include}/backward")
# MinGW's own linker, which knows its target, rather than the host's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${gcc_dir} --ld-path=/usr/bin/${triple}-ld")

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
