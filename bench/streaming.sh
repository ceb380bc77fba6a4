#!/usr/bin/env bash
# Formats the same numbers, one per line, three ways and compares their times:
#   qvohost fmtn - 10.2                  the stand-in host through the module
#   awk '{printf "%10.2f\n", $1}'        whichever awk is installed
#   printf_lines                         getline + printf("%10.2f\n", strtod(...))
# Each runs ROUNDS times, interleaved, from one input file into a file; the
# best wall time of each counts. Ratios are of those best times.
#
# usage: bench/streaming.sh [BUILD_DIR] [COUNT] [ROUNDS]
#   BUILD_DIR  the bench build (default build/bench); COUNT numbers (default
#   1000000); ROUNDS (default 3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/bench}"
count="${2:-1000000}"
rounds="${3:-3}"

qvohost="$(find "$build" -type f -name qvohost -perm -u+x | head -n1)"
printf_lines="$build/bench/printf_lines"
[[ -x "$qvohost" ]] || { echo "no qvohost under $build" >&2; exit 1; }
[[ -x "$printf_lines" ]] || { echo "no $printf_lines" >&2; exit 1; }
awk_bin="$(readlink -f "$(command -v awk)")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
input="$work/numbers"
awk -v n="$count" -f "$here/stream_numbers.awk" >"$input"

now_ns() { date +%s%N; }

# Best wall time in nanoseconds of running "$@" < input > out.
declare -A best
time_one() {
  local key="$1"; shift
  local t0 t1
  t0=$(now_ns)
  "$@" <"$input" >"$work/out.$key"
  t1=$(now_ns)
  local ns=$((t1 - t0))
  if [[ -z "${best[$key]:-}" ]] || ((ns < best[$key])); then best[$key]=$ns; fi
}

for ((r = 0; r < rounds; r++)); do
  time_one qvohost "$qvohost" fmtn - 10.2
  time_one awk awk '{printf "%10.2f\n", $1}'
  time_one c "$printf_lines"
done

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "numbers: $count, best of $rounds rounds"
echo "awk: $awk_bin"
printf '%-22s %s\n' "qvohost fmtn - 10.2" "$(ms "${best[qvohost]}")"
printf '%-22s %s\n' "awk printf" "$(ms "${best[awk]}")"
printf '%-22s %s\n' "printf_lines (C)" "$(ms "${best[c]}")"
echo
q=${best[qvohost]}; a=${best[awk]}; c=${best[c]}
verdict() { awk -v r="$1" -v limit="$2" 'BEGIN { print (r <= limit) ? "target met" : "target MISSED" }'; }
r_awk=$(ratio "$q" "$a"); r_c=$(ratio "$q" "$c")
if ((count < 1000000)); then
  echo "(the targets are for 1000000 numbers; start-up times weigh on fewer)"
fi
echo "qvohost / awk         $r_awk  (target < 1.00: $(verdict "$r_awk" 0.9999))"
echo "qvohost / C printf    $r_c  (target <= 1.00: $(verdict "$r_c" 1.0))"
if cmp -s "$work/out.qvohost" "$work/out.c"; then
  echo "qvohost output equals the C program's"
else
  echo "qvohost output differs from the C program's in $(diff "$work/out.qvohost" "$work/out.c" | grep -c '^<') lines"
fi
