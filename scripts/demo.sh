#!/usr/bin/env bash
# Builds everything and runs a short demonstration of the module's four
# functions through the stand-in host's qvohost command.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build build/default
q=build/default/qvohost

run() {
  printf '$ qvohost %s\n' "$*"
  "$q" "$@" || true
}

run info
run fmtc AB '$HEX8.' --show
run fmtc 'hello' '$BASE64X.' --show
run fmtc abc '$CHAR10.-R' --show
run fmtn 3.14159 8.2 --show
run fmtn 1234.5 'E12.' --show
run readc 414243 '$HEX6.' --show
run readn 12345678 '8.2' --show
run readn '  42  ' '6.' --show
run fmtc AB '$HEX8.' 99999
printf '1.5\n2.25\nx\n1e3\n' | { echo '$ printf ... | qvohost fmtn - 10.2'; "$q" fmtn - 10.2 || true; }
