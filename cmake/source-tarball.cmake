# The source tarball, NAME.tar.gz in the build folder with NAME
# merge-demo-VERSION-Source: the files git tracks at the commit checked out
# (HEAD), and nothing else, under the folder NAME. git archive gives them
# owner and group 0, modes 0644 or 0755 and the commit's time, so that one
# commit gives the same bytes whoever makes it; gzip -9n adds no name or
# time stamp. Made on request, in a git checkout:
#
#   cmake --build build/default --target source_tarball

find_package(Git QUIET)
include(gzip)
set(name ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Source)
if(GIT_FOUND)
  add_custom_target(source_tarball
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} -c tar.umask=022 archive --format=tar --prefix=${name}/
            -o ${PROJECT_BINARY_DIR}/${name}.tar HEAD
    COMMAND ${GZIP_EXECUTABLE} -9nf ${PROJECT_BINARY_DIR}/${name}.tar
    COMMENT "Making ${name}.tar.gz from the commit checked out"
    VERBATIM)
else()
  add_custom_target(source_tarball
    COMMAND ${CMAKE_COMMAND} -E echo "The source tarball needs git, which was not found"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
