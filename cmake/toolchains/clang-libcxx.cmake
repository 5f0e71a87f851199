# Builds with Clang on LLVM's C++ library, libc++ (Debian: clang, libc++-dev,
# libc++abi-dev). Everything in the build must use it, GoogleTest included:
# see cmake/googletest-source.cmake. The C++ flags take part in linking too.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
