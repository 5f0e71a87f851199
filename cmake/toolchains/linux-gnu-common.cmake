# What every Linux toolchain file here shares, once it has set `triple`, the
# GNU triple of Debian's cross compiler, and `emulator`: the compiler, the
# target's own libraries from Debian's multiarch folders (its packages of
# that architecture, such as libgtest-dev:arm64), and the test programs run
# under qemu-user, where this machine cannot run the target's programs itself.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

# CTest starts every test program through this, and the tests start the
# program through it too (tests/support/CMakeLists.txt). It finds the
# target's loader and libraries where Debian's multiarch puts them: the
# target's libc6, whose iconv modules the tests' reference needs.
if(emulator)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator})
endif()
