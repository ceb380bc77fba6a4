# Packages with cpack: a .tar.gz and a Debian .deb per install component, so
# that a host machine can take the module without the tools. Configure with
# the prefix /usr (the "package" preset) for the Debian layout, where the
# library folder is the multiarch one.

set(CPACK_PACKAGE_NAME qvowupif)
set(CPACK_PACKAGE_VENDOR "qvowupif developers")
set(CPACK_PACKAGE_CONTACT "qvowupif maintainers <maintainers@qvowupif.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Format and informat functions for the QVO host")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_COMPONENTS_ALL module tools)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The package file name leaves out the build machine: name, version, component.
set(CPACK_ARCHIVE_MODULE_FILE_NAME qvowupif-module-${PROJECT_VERSION}-Linux-x86_64)
set(CPACK_ARCHIVE_TOOLS_FILE_NAME qvowupif-tools-${PROJECT_VERSION}-Linux-x86_64)

set(CPACK_COMPONENT_MODULE_DISPLAY_NAME "QVO function module")
set(CPACK_COMPONENT_MODULE_DESCRIPTION
    "The loadable module qvowupif.so, which adds four conversion functions to the QVO host: a character informat, a numeric informat and a format for text and for numbers.")
set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "qvohost and documentation")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "qvohost, a stand-in QVO host that runs the module's functions from a shell and shows the blocks a host reads, with its manual page, the README and the format catalog.")
set(CPACK_COMPONENT_TOOLS_DEPENDS module)

# Debian: package names qvowupif-module and qvowupif-tools, file names from the
# control fields, dependencies computed from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

include(CPack)
