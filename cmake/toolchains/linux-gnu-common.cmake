# What every Linux toolchain file here shares, once it has set `triple`, the
# GNU triple of Debian's cross compiler, and `emulator`: the compiler, the
# target's libraries to link from Debian's multiarch folders (its packages of
# that architecture, such as libgtest-dev:arm64), and the test programs run
# under qemu-user, where this machine cannot run the target's programs itself.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

# CTest starts every test program through this, and the tests start the
# program through it too (tests/support/CMakeLists.txt). qemu-user looks for
# the files the target's programs open in the build folder's sysroot/ first,
# then in /: the target's loader and its C and C++ libraries, and the iconv
# modules that the tests' reference needs, are the target's libc6, libstdc++6
# and libgcc-s1, unpacked there (as .ci/run does) or installed by multiarch.
if(emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator} -L ${CMAKE_BINARY_DIR}/sysroot)
endif()
