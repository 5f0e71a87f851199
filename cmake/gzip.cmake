# gzip_file(TARGET SOURCE OUTPUT): builds OUTPUT, SOURCE compressed as Debian
# wants its manual pages and changelogs: best compression and no name or time
# stamp inside (gzip -9n), so every build gives the same bytes.

include_guard(GLOBAL)
find_program(GZIP_EXECUTABLE gzip REQUIRED)

function(gzip_file target source output)
  get_filename_component(name ${output} NAME_WLE)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gzip)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/gzip/${name})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${GZIP_EXECUTABLE} -9nf ${copy}
    COMMAND ${CMAKE_COMMAND} -E rename ${copy}.gz ${output}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
