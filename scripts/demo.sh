#!/usr/bin/env bash
# Builds the module and the stand-in host's qvohost command, no more, and runs
# a short demonstration of the module's four functions through qvohost.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build/default --target qvowupif qvohost
q=build/default/qvohost

# Prints a command as it can be pasted into a shell (from the top folder):
# an argument with anything but letters, digits and ./:=+,@%_- is put in
# single quotes.
shown() {
  local line="\$" arg
  for arg in "$@"; do
    if [[ "$arg" =~ ^[A-Za-z0-9./:=+,@%_-]+$ ]]; then
      line+=" $arg"
    else
      line+=" '${arg//\'/\'\\\'\'}'"
    fi
  done
  printf '%s\n' "$line"
}

run() {
  shown "$q" "$@"
  "$q" "$@" || true
}

run info
run --show fmtc AB '$HEX8.'
run --show fmtc hello '$BASE64X.'
run --show fmtc abc '$CHAR10.-R'
run --show fmtn 3.14159 8.2
run --show fmtn 1234.5 E12.
run --show readc 414243 '$HEX6.'
run --show readn 12345678 8.2
run --show readn '  42  ' 6.
run fmtc AB '$HEX8.' 0
echo "\$ printf '1.5\\n2.25\\nx\\n1e3\\n' | $q fmtn - 10.2"
printf '1.5\n2.25\nx\n1e3\n' | "$q" fmtn - 10.2 || true
