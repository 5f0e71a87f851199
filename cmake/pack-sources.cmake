# The sources, packed: the one rule for what a source tarball holds. It is
# the files git tracks as they stand in the work tree, under the folder
# PREFIX, in the uncompressed tar TAR. Where no tracked file has changes,
# that is git archive of HEAD, so one commit gives the same bytes whoever
# packs it: owner and group 0, modes 0644 or 0755, the commit's time.
# Changes to tracked files (staged or not, a new file added, a file gone)
# are packed as they stand, with a warning that the tarball is no commit's.
# Files git neither tracks nor ignores are left out, with a warning that
# names them.
#
#   cmake -DSOURCE_DIR=DIR -DPREFIX=NAME/ -DTAR=FILE.tar [-DGIT_EXECUTABLE=git] -P pack-sources.cmake
#
# Run by the source_tarball target (source-tarball.cmake) and .ci/readme-roots.

if(NOT GIT_EXECUTABLE)
  find_program(GIT_EXECUTABLE git)
  if(NOT GIT_EXECUTABLE)
    message(FATAL_ERROR "Packing the sources needs git, which was not found")
  endif()
endif()

# git(VAR ARG...): git's output, run in SOURCE_DIR; it stops here if git fails.
function(git var)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} ${ARGN} OUTPUT_VARIABLE out
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

git(status status --porcelain)
string(REGEX MATCHALL "[^\n]+" lines "${status}")
set(changed "")
set(untracked "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\?\\? (.*)")
    string(APPEND untracked "\n  ${CMAKE_MATCH_1}")
  else()
    string(APPEND changed "\n  ${line}")
  endif()
endforeach()

set(rev HEAD)
if(changed)
  # A commit of the tracked files as they stand, which git archive can read;
  # it is made in the object store alone, and nothing refers to it.
  git(stashed stash create)
  if(stashed)
    set(rev ${stashed})
  endif()
  message(NOTICE "warning: the source tarball is no commit's: it packs the work tree's changes "
                 "to tracked files:${changed}")
endif()
if(untracked)
  message(NOTICE "warning: the source tarball leaves out the files git does not track:${untracked}")
endif()
git(archived -c tar.umask=022 archive --format=tar "--prefix=${PREFIX}" -o ${TAR} ${rev})
