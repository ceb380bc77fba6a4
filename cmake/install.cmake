# Install rules in three components:
#   module  qvowupif.so, into QVO_INSTALL_MODULEDIR;
#   tools   qvohost, its manual page, the README and the format catalog;
#   debug   the debug information of both, found by build ID.
# Each component's package documents (copyright, changelog) go to the doc
# folder of its package, share/doc/<package>.
# An installed qvohost finds the installed module relative to its own folder,
# so an installation works from whatever prefix it lands in.

include(GNUInstallDirs)
set(QVO_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/qvo" CACHE STRING
    "Folder of the installed module, relative to the prefix")
set(QVO_PACKAGE_MAINTAINER "qvowupif maintainers <maintainers@qvowupif.invalid>" CACHE STRING
    "Maintainer named in the packages, their changelog and copyright file: Name <address>")
set(QVO_PACKAGE_FAMILY deb CACHE STRING
    "Package family the install layout is for: deb (Debian) or rpm (Red Hat)")
set_property(CACHE QVO_PACKAGE_FAMILY PROPERTY STRINGS deb rpm)

# Package names, and so doc folders, per component and family.
set(QVO_PACKAGE_module qvowupif-module)
set(QVO_PACKAGE_tools qvowupif-tools)
if(QVO_PACKAGE_FAMILY STREQUAL "rpm")
  set(QVO_PACKAGE_debug qvowupif-debuginfo)
else()
  set(QVO_PACKAGE_debug qvowupif-dbg)
endif()

# The module folder as seen from the command's folder, for qvohost's lookup.
cmake_path(ABSOLUTE_PATH QVO_INSTALL_MODULEDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
           OUTPUT_VARIABLE qvo_full_moduledir)
file(RELATIVE_PATH qvo_module_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${qvo_full_moduledir}")
foreach(target qvohost qvohost_options)
  target_compile_definitions(${target} PRIVATE QVO_MODULE_FROM_BIN="${qvo_module_from_bin}")
endforeach()

# The manual page, from its roff source beside the code and the sections the
# command line's tables give (qvohost_manual_sections), dated with the day of
# the build stamp (build_stamp.cmake), compressed as Debian keeps manual pages.
set(qvo_manpage ${PROJECT_BINARY_DIR}/qvohost.1.gz)
set(qvo_manpage_source ${PROJECT_SOURCE_DIR}/devhost/qvohost/qvohost.1.in)
add_custom_command(OUTPUT ${qvo_manpage}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${qvo_manpage_source} -DOUTPUT=${qvo_manpage}
          -DQVO_VERSION=${PROJECT_VERSION} -DQVO_DATE=${QVO_BUILD_DAY}
          -DQVO_MODULE_FROM_BIN=${qvo_module_from_bin} -DQVO_MODULEDIR=${qvo_full_moduledir}
          -DSECTIONS=$<TARGET_FILE:qvohost_manual_sections>
          -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
  DEPENDS ${qvo_manpage_source} ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake qvohost_manual_sections
  COMMENT "Writing the qvohost manual page")
add_custom_target(qvohost_manpage ALL DEPENDS ${qvo_manpage})

# The package documents: the copyright file and the changelog, compressed
# with no name or time stored. The changelog's first entry is this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in qvo_changelog_head LIMIT_COUNT 1)
if(NOT qvo_changelog_head MATCHES "^qvowupif \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in: the first entry is not version "
                      "${PROJECT_VERSION}: ${qvo_changelog_head}")
endif()
set(qvo_docs ${PROJECT_BINARY_DIR}/package-docs)
configure_file(packaging/copyright ${qvo_docs}/copyright @ONLY)
configure_file(packaging/changelog.in ${qvo_docs}/changelog @ONLY)
add_custom_command(OUTPUT ${qvo_docs}/changelog.gz
  COMMAND gzip -n -9 -c ${qvo_docs}/changelog > ${qvo_docs}/changelog.gz
  DEPENDS ${qvo_docs}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(qvo_changelog ALL DEPENDS ${qvo_docs}/changelog.gz)

set(qvo_file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# rpm finds the requirements of executable ELF files only; Debian wants a
# shared object that is not executable.
if(QVO_PACKAGE_FAMILY STREQUAL "rpm")
  set(qvo_module_mode ${qvo_file_mode} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
else()
  set(qvo_module_mode ${qvo_file_mode})
endif()
install(TARGETS qvowupif
  LIBRARY DESTINATION ${QVO_INSTALL_MODULEDIR} COMPONENT module PERMISSIONS ${qvo_module_mode})
install(TARGETS qvohost
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(FILES ${qvo_manpage}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES README.md devhost/engine/CATALOG.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QVO_PACKAGE_tools} COMPONENT tools)
foreach(component module tools debug)
  install(FILES ${qvo_docs}/copyright ${qvo_docs}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QVO_PACKAGE_${component}}
    COMPONENT ${component})
endforeach()
