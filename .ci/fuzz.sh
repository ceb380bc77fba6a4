#!/usr/bin/env bash
# Fuzzing in CI: builds the fuzz preset, replays every committed corpus, then
# runs each fuzzer for a bounded time (QVO_FUZZ_SECONDS for every target;
# else 60 s for the module's, 20 s for the host side's) and prints how many
# inputs each one executed. Exits nonzero if any input
# crashed or failed a check; the input is left in build/fuzz/artifacts.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs="${QVO_JOBS:-4}"
bin=build/fuzz/fuzz
artifacts=build/fuzz/artifacts
declare -A max_len=([fuzz_text]=512 [fuzz_parser]=512 [fuzz_functions]=1024
  [fuzz_elf]=2048 [fuzz_engine]=512 [fuzz_value_reader]=1024 [fuzz_fields]=512)
declare -A default_seconds=([fuzz_elf]=20 [fuzz_engine]=20 [fuzz_value_reader]=20 [fuzz_fields]=20)
targets=(fuzz_text fuzz_parser fuzz_functions fuzz_elf fuzz_engine fuzz_value_reader
  fuzz_fields)

cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j "$jobs" || exit 1
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=0
for t in "${targets[@]}"; do
  n="$(find "fuzz/corpus/$t" -type f | wc -l)"
  if "$bin/$t" -runs=0 "fuzz/corpus/$t" >"$work/$t.replay.log" 2>&1; then
    echo "replay $t: $n inputs, all pass"
  else
    echo "replay $t: FAILED"
    tail -n 40 "$work/$t.replay.log"
    failed=1
  fi
done

for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  seconds="${QVO_FUZZ_SECONDS:-${default_seconds[$t]:-60}}"
  # New inputs go to the scratch directory (the first); the committed corpus is only read.
  "$bin/$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work/$t" "fuzz/corpus/$t" \
    >"$work/$t.log" 2>&1
  rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")"
  if ((rc == 0)); then
    echo "fuzz $t: ${runs:-?} executions in $seconds s, no crash"
  else
    echo "fuzz $t: CRASH after ${runs:-?} executions (exit $rc); input in $artifacts/"
    grep -E -A3 'check failed|ERROR: (AddressSanitizer|libFuzzer)|runtime error' "$work/$t.log" | head -n 40
    failed=1
  fi
done
exit "$failed"
