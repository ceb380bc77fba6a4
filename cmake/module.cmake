# The loadable module qvowupif.so and a static copy of its code for unit tests.
# Module code links to the C library only: no exceptions, no RTTI, no C++ runtime.

set(QVO_MODULE_SOURCES
  host/stubs.S
  module/globals.cpp
  module/entry.cpp
  module/image.cpp
  module/version.cpp
  functions/retstg.cpp
  functions/fnzgarg.cpp
  functions/fncinpc.cpp
  functions/fncinpn.cpp
  functions/fncput.cpp
  text/vzatl.cpp
  text/vzmp.cpp
  text/wzstpos.cpp
  text/wzstrip.cpp
  text/wzstjls.cpp
  text/min.cpp
  text/wztxxlt.cpp
)

# Build date and time of the image blocks. string(TIMESTAMP) follows
# SOURCE_DATE_EPOCH when it is set, so that builds are reproducible.
string(TIMESTAMP QVO_BUILD_EPOCH "%s" UTC)
string(TIMESTAMP QVO_BUILD_DATE "%b %d %Y" UTC)
string(TIMESTAMP QVO_BUILD_TEXT "%a %b %d %H:%M:%S UTC %Y" UTC)
configure_file(module/build_stamp.h.in ${PROJECT_BINARY_DIR}/generated/module/build_stamp.h @ONLY)

add_library(qvowupif_objs OBJECT ${QVO_MODULE_SOURCES})
target_include_directories(qvowupif_objs PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(qvowupif_objs PRIVATE ${PROJECT_BINARY_DIR}/generated)
set_target_properties(qvowupif_objs PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(qvowupif_objs PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-semantic-interposition -fno-threadsafe-statics>
  -Wall -Wextra)

add_library(qvowupif MODULE $<TARGET_OBJECTS:qvowupif_objs>)
set_target_properties(qvowupif PROPERTIES
  PREFIX ""
  LINKER_LANGUAGE C
  BUILD_RPATH "$ORIGIN"
  INSTALL_RPATH "$ORIGIN"
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/module/exports.map)
target_link_options(qvowupif PRIVATE
  -Wl,--version-script=${PROJECT_SOURCE_DIR}/module/exports.map
  -Wl,-Bsymbolic
  -Wl,-e,mcn_main
  -Wl,--as-needed
  -Wl,-z,noexecstack)
if(QVO_SANITIZER STREQUAL "")
  target_link_options(qvowupif PRIVATE -Wl,-z,defs)
endif()

# The same code as a static library, so that unit tests can reach the hidden
# routines (the scratch operations) directly.
add_library(qvowupif_static STATIC $<TARGET_OBJECTS:qvowupif_objs>)
target_include_directories(qvowupif_static PUBLIC ${PROJECT_SOURCE_DIR})
