# Cross-builds the 32-bit x86 program (Debian's i386: g++-i686-linux-gnu,
# libgtest-dev:i386). An x86-64 kernel runs it, and its tests, as they are.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-linux-gnu)
set(emulator "")

include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
