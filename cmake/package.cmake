# Packages with cpack: a .tar.gz and a Debian .deb per install component, so
# that a host machine can take the module without the tools. Configure with
# the prefix /usr (the "package" preset) for the Debian layout, where the
# library folder is the multiarch one.

set(CPACK_PACKAGE_NAME qvowupif)
set(CPACK_PACKAGE_VENDOR "qvowupif developers")
set(CPACK_PACKAGE_CONTACT "qvowupif maintainers <maintainers@qvowupif.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_COMPONENTS_ALL module tools)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The package file name leaves out the build machine: name, version, component.
set(CPACK_ARCHIVE_MODULE_FILE_NAME qvowupif-module-${PROJECT_VERSION}-Linux-x86_64)
set(CPACK_ARCHIVE_TOOLS_FILE_NAME qvowupif-tools-${PROJECT_VERSION}-Linux-x86_64)

set(CPACK_COMPONENT_MODULE_DISPLAY_NAME "QVO function module")
set(CPACK_COMPONENT_MODULE_DESCRIPTION "Format and informat functions for the QVO host
The loadable module qvowupif.so adds four conversion functions to the QVO
host: a character informat, a numeric informat, and a format for text and
for numbers.")
set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "qvohost")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Stand-in QVO host for the qvowupif module
qvohost runs the functions of the qvowupif module from a shell, the way the
QVO host does, and shows the blocks a host reads and the module file's build
ID and SHA-256. With its manual page, the README and the format catalog.")
# The Debian description: a summary line, then the long text.
set(CPACK_DEBIAN_MODULE_DESCRIPTION "${CPACK_COMPONENT_MODULE_DESCRIPTION}")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${CPACK_COMPONENT_TOOLS_DESCRIPTION}")
set(CPACK_COMPONENT_TOOLS_DEPENDS module)

# Debian: package names qvowupif-module and qvowupif-tools, file names from the
# control fields, dependencies computed from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

# Folder modes that do not depend on the packager's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)

include(CPack)
