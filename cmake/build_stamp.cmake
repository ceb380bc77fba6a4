# Build date and time of the image block and the version record.
#
# The time is SOURCE_DATE_EPOCH when that is set; else, where the source is a
# git checkout, the time of its last commit, so that configuring one commit
# again gives the same bytes; else the time of the configure step. Its texts are
# in local time: the time zone of the configure step (TZ, else the system's
# zone), followed by the zone's abbreviation. CMake's TIMESTAMP has no
# specifier for the abbreviation, so the texts come from date(1) in the C
# locale. A reproducible build sets both SOURCE_DATE_EPOCH and TZ.
#
# Included by the project, or run on its own to write the header alone:
#   cmake -DQVO_STAMP_HEADER=path/build_stamp.h -P cmake/build_stamp.cmake

# Writes the local time of `epoch` in strftime `format` to `out`.
function(qvo_local_time out epoch format)
  # GNU date reads "-d @N"; the BSD one "-r N".
  foreach(when "-d;@${epoch}" "-r;${epoch}")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date ${when} "+${format}"
      OUTPUT_VARIABLE text
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed
      ERROR_QUIET)
    if(NOT failed)
      set(${out} "${text}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "date(1) cannot write the time ${epoch} as local time")
endfunction()

# The stamp's time in seconds since 1970 (string(TIMESTAMP) follows
# SOURCE_DATE_EPOCH).
function(qvo_build_epoch out)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(QVO_GIT git)
    if(QVO_GIT)
      execute_process(
        COMMAND ${QVO_GIT} -C ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. log -1 --format=%ct
        OUTPUT_VARIABLE epoch
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE failed
        ERROR_QUIET)
      if(NOT failed AND epoch MATCHES "^[0-9]+$")
        set(${out} ${epoch} PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  string(TIMESTAMP epoch "%s" UTC)
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

function(qvo_write_build_stamp header)
  qvo_build_epoch(QVO_BUILD_EPOCH)
  qvo_local_time(QVO_BUILD_DATE ${QVO_BUILD_EPOCH} "%b %d %Y")
  qvo_local_time(QVO_BUILD_TEXT ${QVO_BUILD_EPOCH} "%a %b %d %H:%M:%S %Z %Y")
  # The zone's abbreviation is the one field of no fixed length (UTC, CEST, +0530).
  set(d "[0-9]")
  if(NOT QVO_BUILD_DATE MATCHES "^[A-Z][a-z][a-z] ${d}${d} ${d}${d}${d}${d}$" OR
     NOT QVO_BUILD_TEXT MATCHES
       "^[A-Z][a-z][a-z] [A-Z][a-z][a-z] ${d}${d} ${d}${d}:${d}${d}:${d}${d} [^ ]+ ${d}${d}${d}${d}$")
    message(FATAL_ERROR "unexpected build stamp: '${QVO_BUILD_DATE}', '${QVO_BUILD_TEXT}'")
  endif()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../module/build_stamp.h.in ${header} @ONLY)
  # The day of the stamp, for the manual page's date.
  qvo_local_time(day ${QVO_BUILD_EPOCH} "%Y-%m-%d")
  set(QVO_BUILD_DAY "${day}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  qvo_write_build_stamp(${QVO_STAMP_HEADER})
endif()
