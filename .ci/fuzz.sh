#!/usr/bin/env bash
# Fuzzing in CI: builds the fuzz preset, replays every committed corpus, then
# runs each fuzzer for a bounded time (QVO_FUZZ_SECONDS, 60 by default) and
# prints how many inputs each one executed. Exits nonzero if any input
# crashed or failed a check; the input is left in build/fuzz/artifacts.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds="${QVO_FUZZ_SECONDS:-60}"
jobs="${QVO_JOBS:-4}"
bin=build/fuzz/fuzz
artifacts=build/fuzz/artifacts
declare -A max_len=([fuzz_text]=512 [fuzz_parser]=512 [fuzz_functions]=1024)
targets=(fuzz_text fuzz_parser fuzz_functions)
# The field splitter: a smaller target, a shorter run.
max_len[fuzz_fields]=512
targets+=(fuzz_fields)
declare -A seconds_of=([fuzz_fields]="${QVO_FUZZ_SECONDS:-20}")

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
  # New inputs go to the scratch directory (the first); the committed corpus is only read.
  "$bin/$t" -max_total_time="${seconds_of[$t]:-$seconds}" -max_len="${max_len[$t]}" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work/$t" "fuzz/corpus/$t" \
    >"$work/$t.log" 2>&1
  rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")"
  if ((rc == 0)); then
    echo "fuzz $t: ${runs:-?} executions in ${seconds_of[$t]:-$seconds} s, no crash"
  else
    echo "fuzz $t: CRASH after ${runs:-?} executions (exit $rc); input in $artifacts/"
    grep -E -A3 'check failed|ERROR: (AddressSanitizer|libFuzzer)|runtime error' "$work/$t.log" | head -n 40
    failed=1
  fi
done
exit "$failed"
