# Packages with cpack, one per install component (module, tools, debug), so
# that a host machine can take the module without the tools: a .tar.gz and a
# Debian .deb, or with QVO_PACKAGE_FAMILY rpm an .rpm. Configure with the
# prefix /usr (the "package" and "package-rpm" presets): the library folder
# is then Debian's multiarch one, or lib64 for rpm. The version of every
# package is the project version.

set(CPACK_PACKAGE_NAME qvowupif)
set(CPACK_PACKAGE_VENDOR "qvowupif developers")
set(CPACK_PACKAGE_CONTACT "${QVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_COMPONENTS_ALL module tools debug)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_RPM_COMPONENT_INSTALL ON)
# The packagers' tools are looked for now, so that a missing one is said
# before the build rather than by cpack after it: rpm packages are asked for
# by name and cannot be built without rpmbuild; the .deb, made by every
# build's cpack, is only told about.
if(QVO_PACKAGE_FAMILY STREQUAL "rpm")
  set(CPACK_GENERATOR RPM)
  find_program(QVO_RPMBUILD rpmbuild)
  if(NOT QVO_RPMBUILD)
    message(FATAL_ERROR "rpmbuild not found: the .rpm packages need it; "
                        "to build them: apt-get install rpm")
  endif()
else()
  set(CPACK_GENERATOR TGZ DEB)
  find_program(QVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(QVO_FILE file)
  if(NOT QVO_DPKG_SHLIBDEPS OR NOT QVO_FILE)
    message(STATUS "dpkg-shlibdeps or file not found: cpack cannot make the .deb packages; "
                   "to make them: apt-get install dpkg-dev file")
  endif()
endif()
# The package file name leaves out the build machine: name, version, component.
foreach(component module tools debug)
  string(TOUPPER ${component} upper)
  set(CPACK_ARCHIVE_${upper}_FILE_NAME qvowupif-${component}-${PROJECT_VERSION}-Linux-x86_64)
endforeach()

set(CPACK_COMPONENT_MODULE_DISPLAY_NAME "QVO function module")
set(CPACK_COMPONENT_MODULE_DESCRIPTION "Format and informat functions for the QVO host
The loadable module qvowupif.so adds four conversion functions to the QVO
host: a character informat, a numeric informat, and a format for text and
for numbers.")
set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "qvohost")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Stand-in QVO host for the qvowupif module
qvohost runs the functions of the qvowupif module from a shell, the way the
QVO host does, checks a deployed module against known answers, and shows the
blocks a host reads and the module file's build ID and SHA-256. With its
manual page, the README and the format catalog.")
set(CPACK_COMPONENT_DEBUG_DISPLAY_NAME "qvowupif debug information")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION "Debug information for qvowupif.so and qvohost
The debug information split off the module qvowupif.so and the command
qvohost when they were built, for debuggers and profilers, which find it by
the files' build IDs.")
set(CPACK_COMPONENT_TOOLS_DEPENDS module)
set(CPACK_COMPONENT_DEBUG_DEPENDS module tools)

# Debian: package names qvowupif-module, qvowupif-tools and qvowupif-dbg,
# file names from the control fields, dependencies computed from the binaries
# by dpkg-shlibdeps; each component's own dependencies on the others are on
# this very version.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
foreach(component module tools debug)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${QVO_PACKAGE_${component}})
  # The Debian description: a summary line, then the long text.
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${CPACK_COMPONENT_${upper}_DESCRIPTION}")
endforeach()

# Red Hat: package names qvowupif-module, qvowupif-tools and
# qvowupif-debuginfo, requirements found by rpmbuild from the binaries. The
# files are packed as built: rpmbuild neither strips nor compresses them
# again, and makes no build-ID links of its own (those are in the debug
# package).
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)  # the first package of each version
set(CPACK_RPM_PACKAGE_LICENSE Proprietary)
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
# What a component needs of the others is the same build: this version.
set(CPACK_RPM_TOOLS_PACKAGE_REQUIRES "qvowupif-module = ${PROJECT_VERSION}")
set(CPACK_RPM_DEBUG_PACKAGE_REQUIRES
    "qvowupif-module = ${PROJECT_VERSION}, qvowupif-tools = ${PROJECT_VERSION}")
set(CPACK_RPM_MODULE_PACKAGE_GROUP "System Environment/Libraries")
set(CPACK_RPM_TOOLS_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_DEBUG_PACKAGE_GROUP "Development/Debug")
# The same bytes from one commit wherever it is built: with SOURCE_DATE_EPOCH
# set, it is the build time and no file is newer; the build host is not the
# machine's name.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${QVO_PACKAGE_MAINTAINER}
%define __os_install_post %{nil}
%define _build_id_links none
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost qvowupif-build")
# The project's own changelog, in rpm's form (rpm_changelog.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/rpm_changelog.cmake)
set(CPACK_RPM_CHANGELOG_FILE ${qvo_docs}/changelog.rpm)
qvo_rpm_changelog(${qvo_docs}/changelog ${CPACK_RPM_CHANGELOG_FILE}
                  ${CPACK_RPM_PACKAGE_RELEASE})
foreach(component module tools debug)
  # The summary is the first line of the description, the text the rest.
  string(TOUPPER ${component} upper)
  set(description "${CPACK_COMPONENT_${upper}_DESCRIPTION}")
  string(FIND "${description}" "\n" end)
  math(EXPR start "${end} + 1")
  string(SUBSTRING "${description}" 0 ${end} summary)
  string(SUBSTRING "${description}" ${start} -1 text)
  set(CPACK_RPM_${upper}_PACKAGE_NAME ${QVO_PACKAGE_${component}})
  set(CPACK_RPM_${upper}_PACKAGE_SUMMARY "${summary}")
  set(CPACK_RPM_${upper}_PACKAGE_DESCRIPTION "${text}")
endforeach()
# Folders of the system that the packages share with others, not their own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/lib/debug /usr/lib/debug/.build-id
    /usr/share/doc /usr/share/man /usr/share/man/man1)

# Modes that do not depend on the packager's umask; the packages and their
# SHA256SUMS, once written.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_sums.cmake)

include(CPack)
