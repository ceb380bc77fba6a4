#!/usr/bin/env bash
# The threaded tests under ThreadSanitizer (label threads), then the memcheck
# run: the tests labelled memcheck, under valgrind, in the default build.
# Exits nonzero when any of them fails or when either label has no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${QVO_JOBS:-4}"

echo "== ThreadSanitizer: tests labelled threads"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan --no-tests=error

echo "== memcheck: tests labelled memcheck, under valgrind"
[[ -f build/default/CMakeCache.txt ]] || cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset memcheck --no-tests=error
