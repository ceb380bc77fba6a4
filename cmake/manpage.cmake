# Writes the manual page of qvohost from its roff source beside the code,
# with the version, the day of the build stamp and the install folders filled
# in, compressed with gzip (no name or time stored, for the same bytes on
# every build). Usage:
#   cmake -DSOURCE=qvohost.1.in -DOUTPUT=qvohost.1.gz -DQVO_VERSION=v -DQVO_DATE=yyyy-mm-dd
#         -DQVO_MODULE_FROM_BIN=rel -DQVO_MODULEDIR=abs -P manpage.cmake
foreach(var SOURCE OUTPUT QVO_VERSION QVO_DATE QVO_MODULE_FROM_BIN QVO_MODULEDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake needs -D${var}")
  endif()
endforeach()

string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
configure_file(${SOURCE} ${page} @ONLY)
execute_process(COMMAND gzip -n -9 -f ${page} COMMAND_ERROR_IS_FATAL ANY)
