# The loadable module qvowupif.so and a static copy of its code for unit tests.
# Module code links to the C library only: no exceptions, no RTTI, no C++ runtime.

set(QVO_MODULE_SOURCES
  module/stubs.S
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

# Build date and time of the image blocks (see build_stamp.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/build_stamp.cmake)
qvo_write_build_stamp(${PROJECT_BINARY_DIR}/generated/module/build_stamp.h)

# The linker's version script: module/exports.map.in through the C
# preprocessor, which writes the stubs' names from host/service_list.h.
set(QVO_EXPORTS_MAP ${PROJECT_BINARY_DIR}/generated/module/exports.map)
add_custom_command(
  OUTPUT ${QVO_EXPORTS_MAP}
  COMMAND ${CMAKE_C_COMPILER} -E -P -x c -I${PROJECT_SOURCE_DIR}
          ${PROJECT_SOURCE_DIR}/module/exports.map.in -o ${QVO_EXPORTS_MAP}
  DEPENDS ${PROJECT_SOURCE_DIR}/module/exports.map.in ${PROJECT_SOURCE_DIR}/host/service_list.h
  COMMENT "Writing module/exports.map"
  VERBATIM)
add_custom_target(qvowupif_exports DEPENDS ${QVO_EXPORTS_MAP})

function(qvo_module_code target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-semantic-interposition -fno-threadsafe-statics>
    -Wall -Wextra)
endfunction()

# The loadable module. Whatever the build type, it is optimised at -O3 (the
# last -O on the command line wins; debug info stays) and, with GCC, across its
# files at link time, so the small text routines inline into their callers.
# Sanitizer and coverage builds keep the build type's flags.
add_library(qvowupif MODULE ${QVO_MODULE_SOURCES})
qvo_module_code(qvowupif)
add_dependencies(qvowupif qvowupif_exports)
if(QVO_SANITIZER STREQUAL "" AND NOT CMAKE_CXX_FLAGS MATCHES "coverage|profile-arcs")
  target_compile_options(qvowupif PRIVATE -O3)
  target_link_options(qvowupif PRIVATE -O3)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    include(CheckIPOSupported)
    check_ipo_supported(RESULT QVO_IPO LANGUAGES C CXX)
    set_property(TARGET qvowupif PROPERTY INTERPROCEDURAL_OPTIMIZATION ${QVO_IPO})
    # In the function routines GCC's global common-subexpression pass keeps
    # constants and buffer addresses in registers across the five service
    # calls, and so saves and restores them around each call; recomputing them
    # is cheaper. Only these files: their one loop is over a few name bytes.
    # (-fno-tree-pre would save a little more, but clang, and so clang-tidy on
    # the compilation database, rejects it.)
    set_property(SOURCE functions/fncput.cpp functions/fncinpc.cpp functions/fncinpn.cpp
      TARGET_DIRECTORY qvowupif APPEND PROPERTY COMPILE_OPTIONS -fno-gcse)
  endif()
endif()
set_target_properties(qvowupif PROPERTIES
  PREFIX ""
  LINKER_LANGUAGE C
  INSTALL_RPATH "$ORIGIN"
  # The built file is the installed file, byte for byte: no run path rewritten.
  BUILD_WITH_INSTALL_RPATH ON
  LINK_DEPENDS ${QVO_EXPORTS_MAP})
target_link_options(qvowupif PRIVATE
  -Wl,--version-script=${QVO_EXPORTS_MAP}
  -Wl,-Bsymbolic
  -Wl,-e,mcn_main
  -Wl,--build-id=sha1
  -Wl,--as-needed
  -Wl,-z,noexecstack)
if(QVO_SANITIZER STREQUAL "")
  target_link_options(qvowupif PRIVATE -Wl,-z,defs)
endif()

# Stripped in the build itself, its debug information split off beside it, so
# that the built file is the file installed and packaged.
include(${CMAKE_CURRENT_LIST_DIR}/debug_info.cmake)
qvo_split_debug(qvowupif)

# The same code as static libraries, so that unit tests can reach the hidden
# routines (the scratch operations) directly. The blocks that hold the build
# stamp, with the entry point that hands them to the host, are a library of
# their own, linked only by what calls the entry point: a configure writes a
# new stamp, which then rebuilds that library and its few users, not every test.
set(QVO_STAMPED_SOURCES module/entry.cpp module/image.cpp module/version.cpp)
set(qvo_unstamped_sources ${QVO_MODULE_SOURCES})
list(REMOVE_ITEM qvo_unstamped_sources ${QVO_STAMPED_SOURCES})
add_library(qvowupif_static STATIC ${qvo_unstamped_sources})
qvo_module_code(qvowupif_static)
add_library(qvowupif_image STATIC ${QVO_STAMPED_SOURCES})
qvo_module_code(qvowupif_image)
target_link_libraries(qvowupif_image PUBLIC qvowupif_static)
