# Run by cpack once a package's files are staged, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): the modes the package records are the same
# whatever the umask of the machine that makes it. The folders cpack makes
# for the files take their modes from the umask, and the source tarball's
# files come with the checkout's: here every file and folder gets its
# owner's rights for all, less writing (0644, or 0755 where the owner may
# run it).
if(CMAKE_HOST_UNIX)
  execute_process(COMMAND chmod -R u+rwX,go=u-w "${CPACK_TEMPORARY_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endif()
