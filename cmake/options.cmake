# The build's options, and project_options: the C++ standard, warnings and
# sanitizers that every target of ours links, and only ours.

option(MERGE_DEMO_WERROR "Treat compiler warnings as errors" OFF)
option(MERGE_DEMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# For a Debian package built by dh (install.cmake).
option(MERGE_DEMO_DEBIAN_DOCS
       "Install the documents as a package built by dh holds them: a README naming copyright and changelog.gz"
       OFF)
# A user's build is the program, its manual page and packages; the tests are
# the developers', whose presets turn them on (CTest's own default is ON).
option(BUILD_TESTING "Build the tests (needs GoogleTest off Windows)" OFF)

# C++17 unless the command line asks for a later standard; never less than 17
# (cxx_std_17 below).
if(NOT DEFINED CMAKE_CXX_STANDARD)
  set(CMAKE_CXX_STANDARD 17)
endif()
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

add_library(project_options INTERFACE)
target_compile_features(project_options INTERFACE cxx_std_17)
if(MSVC)
  target_compile_options(project_options INTERFACE /W4 $<$<BOOL:${MERGE_DEMO_WERROR}>:/WX>)
else()
  target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${MERGE_DEMO_WERROR}>:-Werror>)
endif()
if(MERGE_DEMO_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "MERGE_DEMO_SANITIZE needs GCC or Clang")
  endif()
  # Any finding ends the program with an error, so no test can pass over one.
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(project_options INTERFACE ${sanitize})
  target_link_options(project_options INTERFACE ${sanitize})
endif()
