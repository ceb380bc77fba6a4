#!/usr/bin/env bash
# Builds the module of a reference commit (default HEAD) in a scratch
# directory and runs module_diff: the reference module and the module of the
# given build on the fuzz corpora and COUNT pseudo-random calls.
#
# usage: bench/module_diff.sh [REF] [BUILD_DIR] [COUNT]
#   BUILD_DIR  a build with the benchmarks (default build/bench); its module
#              is compared, or QVO_MODULE when set
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
ref="${1:-HEAD}"
build="${2:-$root/build/bench}"
count="${3:-200000}"
diff_tool="$build/bench/module_diff"
[[ -x "$diff_tool" ]] || { echo "no $diff_tool: build the bench preset first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git -C "$root" archive "$ref" | tar -x -C "$work"
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --target qvowupif -j4 >/dev/null
"$diff_tool" "$work/build/qvowupif.so" "${QVO_MODULE:-$build/qvowupif.so}" "$count" \
  "$root/fuzz/corpus"
