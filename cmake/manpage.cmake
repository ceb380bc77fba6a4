# Writes the manual page of qvohost from its --help text, so that the two say
# the same, compressed with gzip (no name or time stored, for the same bytes
# on every build). Usage:
#   cmake -DQVOHOST=path -DOUTPUT=qvohost.1.gz -DVERSION=v -P manpage.cmake
execute_process(COMMAND ${QVOHOST} --help
  OUTPUT_VARIABLE help
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

# Lines are kept as written (no filling); each starts with \& so that none is
# read as a request, backslashes are escaped and hyphens are plain minus signs.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REPLACE "\n" "\n\\&" help "${help}")

string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
file(WRITE ${page} ".TH QVOHOST 1 \"\" \"qvowupif ${VERSION}\" \"User Commands\"
.SH NAME
qvohost \\- runs the functions of a qvowupif module the way the QVO host does
.SH DESCRIPTION
.nf
\\&${help}
.fi
")
execute_process(COMMAND gzip -n -9 -f ${page} COMMAND_ERROR_IS_FATAL ANY)
