# Writes the manual page of qvohost from its roff source beside the code,
# with the version, the day of the build stamp and the install folders filled
# in, and the sections that come from qvohost's tables spliced in, compressed
# with gzip (no name or time stored, for the same bytes on every build). Usage:
#   cmake -DSOURCE=qvohost.1.in -DOUTPUT=qvohost.1.gz -DQVO_VERSION=v -DQVO_DATE=yyyy-mm-dd
#         -DQVO_MODULE_FROM_BIN=rel -DQVO_MODULEDIR=abs -DSECTIONS=program -P manpage.cmake
# SECTIONS is the program qvohost_manual_sections; each line of the source
# that is `.\" @sections NAME@` alone is replaced by what it prints for NAME.
foreach(var SOURCE OUTPUT QVO_VERSION QVO_DATE QVO_MODULE_FROM_BIN QVO_MODULEDIR SECTIONS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake needs -D${var}")
  endif()
endforeach()

file(READ ${SOURCE} text)
# The hand-written source is filled in before the splices, whose text is not
# read for @VARIABLES@.
string(CONFIGURE "${text}" text @ONLY)
foreach(name synopsis commands options exit-status)
  set(marker ".\\\" @sections ${name}@\n")
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE} has no line '.\\\" @sections ${name}@' for the generated section")
  endif()
  execute_process(COMMAND ${SECTIONS} ${name} OUTPUT_VARIABLE roff COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "${marker}" "${roff}" text "${text}")
endforeach()

string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
file(WRITE ${page} "${text}")
execute_process(COMMAND gzip -n -9 -f ${page} COMMAND_ERROR_IS_FATAL ANY)
