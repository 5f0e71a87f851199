# Cross-builds the program for IBM Z, which is big-endian (Debian's s390x:
# g++-s390x-linux-gnu, libgtest-dev:s390x), and runs its tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triple s390x-linux-gnu)
set(emulator qemu-s390x)

include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-common.cmake)
