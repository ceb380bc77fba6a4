# Install rules in two components:
#   module  qvowupif.so alone, into QVO_INSTALL_MODULEDIR;
#   tools   qvohost, its manual page, the README and the format catalog.
# An installed qvohost finds the installed module relative to its own folder,
# so an installation works from whatever prefix it lands in.

include(GNUInstallDirs)
set(QVO_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/qvo" CACHE STRING
    "Folder of the installed module, relative to the prefix")

# The module folder as seen from the command's folder, for qvohost's lookup.
cmake_path(ABSOLUTE_PATH QVO_INSTALL_MODULEDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
           OUTPUT_VARIABLE qvo_full_moduledir)
file(RELATIVE_PATH qvo_module_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${qvo_full_moduledir}")
target_compile_definitions(qvohost PRIVATE QVO_MODULE_FROM_BIN="${qvo_module_from_bin}")

# The manual page, from its roff source beside the code, dated with the day
# of the build stamp (build_stamp.cmake), compressed as Debian keeps manual pages.
set(qvo_manpage ${PROJECT_BINARY_DIR}/qvohost.1.gz)
set(qvo_manpage_source ${PROJECT_SOURCE_DIR}/devhost/qvohost/qvohost.1.in)
add_custom_command(OUTPUT ${qvo_manpage}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${qvo_manpage_source} -DOUTPUT=${qvo_manpage}
          -DQVO_VERSION=${PROJECT_VERSION} -DQVO_DATE=${QVO_BUILD_DAY}
          -DQVO_MODULE_FROM_BIN=${qvo_module_from_bin} -DQVO_MODULEDIR=${qvo_full_moduledir}
          -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
  DEPENDS ${qvo_manpage_source} ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
  COMMENT "Writing the qvohost manual page")
add_custom_target(qvohost_manpage ALL DEPENDS ${qvo_manpage})

install(TARGETS qvowupif
  LIBRARY DESTINATION ${QVO_INSTALL_MODULEDIR} COMPONENT module)
install(TARGETS qvohost
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(FILES ${qvo_manpage}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES README.md devhost/engine/CATALOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tools)
