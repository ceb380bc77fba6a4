#!/usr/bin/env bash
# Builds the `default` preset (the module measured) and the `bench` preset
# (the benchmark programs), then takes every measure bench/README.md records in
# one run and prints the README's "Machine" and "Figures" tables, to paste.
#
# usage: bench/record.sh [--reps N] [--calls N] [--numbers N] [--write]
#   --reps     repetitions of each timed measure (default 10)
#   --calls    calls per path under callgrind (default 20000)
#   --numbers  numbers in the streaming comparison (default 1000000)
#   --write    also puts the record into bench/README.md, in place
# QVO_JOBS sets the build's parallel jobs (default 3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${QVO_JOBS:-3}"
for preset in default bench; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
done
exec python3 "$root/bench/record.py" "$@" "$root"
