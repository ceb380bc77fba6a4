#!/usr/bin/env bash
# Builds the benchmarks (preset "bench": Release, benchmarks on) and runs each
# benchmark and script once, briefly, so that they keep building and running.
# Figures are printed, not checked: bench/README.md holds the measured ones.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench

cmake --preset bench
cmake --build --preset bench -j4
[[ -f build/default/CMakeCache.txt ]] || cmake --preset default
cmake --build --preset default -j4

"$build/bench/primitives_bench" --benchmark_min_time=0.01
"$build/bench/call_bench" --benchmark_min_time=0.01
bench/streaming.sh "$build" 10000 1
bench/callgrind.sh "$build" 200
bench/stream_callgrind.sh "$build" 2000
# Status 77: a qvohost without the field options has nothing to measure.
bench/fields.sh "$build" 2000 1 || [[ $? -eq 77 ]]
# The module against the one of the last commit, on the corpora and a few calls.
bench/module_diff.sh HEAD "$build" 2000
# The record of bench/README.md, briefly: every measure, in the README's form.
python3 bench/record.py --reps 2 --calls 200 --numbers 10000 .
