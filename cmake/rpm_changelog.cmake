# The package changelog in rpm's form, from the same text in Debian's form
# (packaging/changelog.in, maintainer filled in). Each entry
#
#   qvowupif (1.0) stable; urgency=medium
#
#     * A change,
#       on two lines.
#
#    -- A. Packager <packager@example.org>  Tue, 15 Dec 2026 06:00:00 +0000
#
# becomes
#
#   * Tue Dec 15 2026 A. Packager <packager@example.org> - 1.0-RELEASE
#   - A change,
#     on two lines.
#
# Included by the project, or run on its own:
#   cmake -DINPUT=changelog -DOUTPUT=changelog.rpm -DRELEASE=1 -P cmake/rpm_changelog.cmake

function(qvo_rpm_changelog input output release)
  # Lines as a list: a ";" of the text is kept aside as the unit separator.
  file(READ "${input}" content)
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(text "")
  set(version "")
  set(changes "")
  foreach(line IN LISTS lines)
    string(REPLACE "${semicolon}" ";" line "${line}")
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
      set(version "${CMAKE_MATCH_1}")
      set(changes "")
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND changes "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    +(.*)$")
      string(APPEND changes "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      set(who "${CMAKE_MATCH_1}")
      set(day "${CMAKE_MATCH_2}")
      set(month "${CMAKE_MATCH_3}")
      set(year "${CMAKE_MATCH_4}")
      if(version STREQUAL "" OR changes STREQUAL "")
        message(FATAL_ERROR "${input}: a sign-off line without its entry: ${line}")
      endif()
      # rpm takes the weekday from the date itself: let date(1) name it.
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C TZ=UTC
                              date -d "${day} ${month} ${year}" "+%a %b %d %Y"
                      OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${input}: date(1) cannot read the date of: ${line}")
      endif()
      if(text)
        string(APPEND text "\n")
      endif()
      string(APPEND text "* ${when} ${who} - ${version}-${release}\n${changes}")
      set(version "")
      set(changes "")
    elseif(NOT line MATCHES "^ *$")
      message(FATAL_ERROR "${input}: not a changelog line: ${line}")
    endif()
  endforeach()
  if(NOT version STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "${input}: an entry without its sign-off line, or no entry")
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qvo_rpm_changelog("${INPUT}" "${OUTPUT}" "${RELEASE}")
endif()
