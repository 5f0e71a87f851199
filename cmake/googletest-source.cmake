# GoogleTest built from its sources, with this build's compiler and flags, for
# a C++ library that the packaged GoogleTest was not built for (Debian's
# libgtest is built on libstdc++; libgtest-dev ships the sources in
# /usr/src/googletest). Nothing is downloaded. find_package(GTest) then finds
# this one.
if(CMAKE_VERSION VERSION_LESS 3.24)
  message(FATAL_ERROR "MERGE_DEMO_GTEST_SOURCE needs CMake 3.24 or later")
endif()
if(NOT EXISTS "${MERGE_DEMO_GTEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "no GoogleTest sources in ${MERGE_DEMO_GTEST_SOURCE} "
                      "(Debian: libgtest-dev)")
endif()

include(FetchContent)
FetchContent_Declare(GTest SOURCE_DIR "${MERGE_DEMO_GTEST_SOURCE}" OVERRIDE_FIND_PACKAGE)
set(BUILD_GMOCK OFF CACHE BOOL "")
set(INSTALL_GTEST OFF CACHE BOOL "")
FetchContent_MakeAvailable(GTest)
