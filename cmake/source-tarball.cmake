# The source tarball, NAME.tar.gz in the build folder with NAME
# merge-demo-VERSION-Source: the files git tracks as they stand in the work
# tree, under the folder NAME, packed by pack-sources.cmake, which holds the
# one rule for them. On a clean tree that is the commit checked out, so one
# commit gives the same bytes whoever makes it; gzip -9n adds no name or time
# stamp. Made on request, in a git checkout:
#
#   cmake --build build/default --target source_tarball

find_package(Git QUIET)
include(gzip)
set(name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Source)
if(GIT_FOUND)
  add_custom_target(source_tarball
    COMMAND ${CMAKE_COMMAND} -DGIT_EXECUTABLE=${GIT_EXECUTABLE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DPREFIX=${name}/ -DTAR=${PROJECT_BINARY_DIR}/${name}.tar -P ${CMAKE_CURRENT_LIST_DIR}/pack-sources.cmake
    COMMAND ${GZIP_EXECUTABLE} -9nf ${PROJECT_BINARY_DIR}/${name}.tar
    COMMENT "Making ${name}.tar.gz from the tracked files as they stand"
    VERBATIM)
else()
  add_custom_target(source_tarball
    COMMAND ${CMAKE_COMMAND} -E echo "The source tarball needs git, which was not found"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
