# Cross-builds the 32-bit Windows program with MinGW-w64 (Debian:
# g++-mingw-w64-i686) and runs its tests under Wine, which needs its 32-bit
# half for them (Debian: wine32:i386).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(triple i686-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_RC_COMPILER ${triple}-windres)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
