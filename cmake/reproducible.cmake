# Reproducible builds: the same commit builds to the same bytes from any
# source and build folder. Compiler paths are mapped to folder-free names
# (debug information, __FILE__), the source folder to "." as Debian's build
# flags do. GCC writes the debug information of code optimised at link time
# during the link, so the link gets the same maps. The build stamp follows
# SOURCE_DATE_EPOCH and TZ (build_stamp.cmake).

# The source folder first, the build folder last: the last map given wins
# where both apply, so a build folder inside the source tree is "./build"
# whatever its name, as one outside it is.
set(QVO_PREFIX_MAPS
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=./build)
add_compile_options(${QVO_PREFIX_MAPS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(${QVO_PREFIX_MAPS})
endif()
