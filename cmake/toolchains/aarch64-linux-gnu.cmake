# Cross-builds the program for 64-bit Arm (Debian's arm64: g++-aarch64-linux-gnu,
# libgtest-dev:arm64) and runs its tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(emulator qemu-aarch64)

include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
