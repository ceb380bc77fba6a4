# Run after a link: FILE keeps no debug information; FILE.debug holds it,
# FILE names it in .gnu_debuglink, and a copy goes to
# BUILD_ID_DIR/.build-id/xx/yyyy.debug (the GNU build ID's first byte, then
# the rest), the folder cleared first so that it holds this link's file alone.
# Usage: cmake -DOBJCOPY=... -DREADELF=... -DFILE=... -DBUILD_ID_DIR=... -P split_debug.cmake

function(qvo_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${out}")
  endif()
endfunction()

set(ENV{LC_ALL} C)
set(debug_file "${FILE}.debug")
qvo_run(${OBJCOPY} --only-keep-debug "${FILE}" "${debug_file}")
# What Debian's packaging tools leave in a binary: no symbol table or debug
# sections beyond the dynamic symbols, no compiler version comment.
qvo_run(${OBJCOPY} --strip-unneeded --remove-section=.comment "${FILE}")
qvo_run(${OBJCOPY} --add-gnu-debuglink=${debug_file} "${FILE}")

execute_process(COMMAND ${READELF} -n "${FILE}" OUTPUT_VARIABLE notes RESULT_VARIABLE status)
string(REGEX MATCH "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)" found "${notes}")
if(NOT status EQUAL 0 OR NOT found)
  message(FATAL_ERROR "${FILE} has no GNU build ID")
endif()
file(REMOVE_RECURSE "${BUILD_ID_DIR}")
file(MAKE_DIRECTORY "${BUILD_ID_DIR}/.build-id/${CMAKE_MATCH_1}")
file(COPY_FILE "${debug_file}" "${BUILD_ID_DIR}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
