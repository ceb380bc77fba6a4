# Stripped binaries with their debug information in separate files. After the
# link, qvo_split_debug(target) moves the target's debug information into
# <file>.debug beside it, strips the file and records the debug file's name in
# it (.gnu_debuglink), so debuggers and valgrind find the debug file beside
# the binary. It also copies the debug file to where debuggers look it up by
# build ID once installed: debug/<target>/.build-id/xx/yyyy.debug under the
# build folder, which the debug component installs below lib/debug. The file
# the link leaves is thus the file installed and packaged.

include_guard(GLOBAL)
set(QVO_DEBUG_FILES_DIR ${PROJECT_BINARY_DIR}/debug)

# Sanitizer and coverage builds keep their debug information in place.
if(QVO_SANITIZER STREQUAL "" AND NOT CMAKE_CXX_FLAGS MATCHES "coverage|profile-arcs")
  set(QVO_SPLIT_DEBUG ON)
else()
  set(QVO_SPLIT_DEBUG OFF)
endif()

function(qvo_split_debug target)
  if(NOT QVO_SPLIT_DEBUG)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DREADELF=${CMAKE_READELF}
            -DFILE=$<TARGET_FILE:${target}> -DBUILD_ID_DIR=${QVO_DEBUG_FILES_DIR}/${target}
            -P ${PROJECT_SOURCE_DIR}/cmake/split_debug.cmake
    VERBATIM)
  install(DIRECTORY ${QVO_DEBUG_FILES_DIR}/${target}/
    DESTINATION lib/debug COMPONENT debug)
endfunction()
