# What every MinGW-w64 toolchain file here shares, once it has set `triple`:
# libraries and headers from MinGW-w64's own folder, programs from the build
# machine, and the Windows test programs run under Wine.

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest starts every Windows test program through this; Wine's state stays in
# the build folder. A 64-bit Wine prefix runs 32-bit programs too.
get_filename_component(cmake_dir "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${cmake_dir}/wine-run --dir=${CMAKE_BINARY_DIR}/wine)
