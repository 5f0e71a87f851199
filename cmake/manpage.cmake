# The manual page, merge_demo(1), dated and versioned by the build (the .TH
# line of man/merge_demo.1.in), with the report and its size from
# tests/support/report.txt (report.cmake), compressed as man reads it and
# Debian wants it.

include(report)
configure_file(man/merge_demo.1.in ${PROJECT_BINARY_DIR}/merge_demo.1 @ONLY)
include(gzip)
gzip_file(manpage ${PROJECT_BINARY_DIR}/merge_demo.1 ${PROJECT_BINARY_DIR}/merge_demo.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/merge_demo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
