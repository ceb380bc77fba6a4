#!/usr/bin/env bash
# The threaded tests under ThreadSanitizer (label threads), then the memcheck
# run: the tests labelled memcheck, under valgrind, in the default build; then
# the tests on texts over 2^30 bytes (label large).
# Exits nonzero when any of them fails or when a label has no tests.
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

echo "== large: texts over 2^30 bytes"
ctest --preset large --no-tests=error
