#!/usr/bin/env bash
# Converts one field of a five-field CSV (id,price,date,qty,name; now and
# then a quoted name with a comma) and compares the times, side by side:
#   qvohost --csv --field=2 fmtn - 10.2                the price, as CSV
#   qvohost -d, --field=2 fmtn - 10.2                  the price, plain fields
#   mawk -F, -v OFS=, '{$2=sprintf("%10.2f",$2)}1'     the same in mawk
# and a line with no field to convert against copying it:
#   qvohost --csv --field=9 fmtn - 10.2                no ninth field
#   qvohost -d, --field=9 fmtn - 10.2
#   cat
# Each runs ROUNDS times, interleaved, from one input file into a file; the
# best wall time of each counts. Ratios are of those best times.
#
# Exit status 77 (skipped) when qvohost does not take the field options.
#
# usage: bench/fields.sh [BUILD_DIR] [ROWS] [ROUNDS]
#   BUILD_DIR  a build holding qvohost (default build/bench); ROWS (default
#   1000000); ROUNDS (default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/bench}"
rows="${2:-1000000}"
rounds="${3:-5}"

qvohost="$(find "$build" -type f -name qvohost -perm -u+x | head -n1)"
[[ -x "$qvohost" ]] || { echo "no qvohost under $build" >&2; exit 1; }
mawk="$(command -v mawk || true)"
[[ -n "$mawk" ]] || { echo "mawk is not installed (apt-get install mawk)" >&2; exit 1; }
if ! printf '1,2.5,x\n' | "$qvohost" --csv --field=2 fmtn - 10.2 >/dev/null 2>&1; then
  echo "fields.sh: skipped: this qvohost does not take --csv --field (the field options)" >&2
  exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
input="$work/table.csv"
# Prices of varied size with three decimals, so that rounding shows; one
# name in twenty quoted, with a comma inside.
mawk -v n="$rows" 'BEGIN {
  srand(20261215)
  split("Ames Berg Cole Dahl Eden Fox Gray Hale Ives Jory", names, " ")
  for (i = 1; i <= n; i++) {
    name = names[int(rand() * 10) + 1]
    if (rand() < 0.05) name = "\"" name ", " names[int(rand() * 10) + 1] "\""
    printf "%d,%.3f,2026-%02d-%02d,%d,%s\n", i, rand() * 10 ^ int(rand() * 7), \
      int(rand() * 12) + 1, int(rand() * 28) + 1, int(rand() * 1000), name
  }
}' >"$input"

now_ns() { date +%s%N; }

# Best wall time in nanoseconds of running "$@" < input > out.KEY, and the
# exit status of its last run.
declare -A best status
time_one() {
  local key="$1"; shift
  local t0 t1 rc=0
  t0=$(now_ns)
  "$@" <"$input" >"$work/out.$key" 2>"$work/err.$key" || rc=$?
  t1=$(now_ns)
  status[$key]=$rc
  local ns=$((t1 - t0))
  if [[ -z "${best[$key]:-}" ]] || ((ns < best[$key])); then best[$key]=$ns; fi
}

for ((r = 0; r < rounds; r++)); do
  time_one csv "$qvohost" --csv --field=2 fmtn - 10.2
  time_one plain "$qvohost" -d, --field=2 fmtn - 10.2
  time_one mawk "$mawk" -F, -v OFS=, '{$2=sprintf("%10.2f",$2)}1'
  time_one csv_none "$qvohost" --csv --field=9 fmtn - 10.2
  time_one plain_none "$qvohost" -d, --field=9 fmtn - 10.2
  time_one cat cat
done

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" 'BEGIN { print (r >= 2) ? "target met" : "target MISSED" }'; }

echo "rows: $rows (five fields), best of $rounds rounds; mawk: $("$mawk" -W version 2>&1 | head -n1)"
printf '  %-48s %s\n' \
  "qvohost --csv --field=2 fmtn - 10.2" "$(ms "${best[csv]}")" \
  "qvohost -d, --field=2 fmtn - 10.2" "$(ms "${best[plain]}")" \
  "mawk -F, -v OFS=, '{\$2=sprintf(\"%10.2f\",\$2)}1'" "$(ms "${best[mawk]}")" \
  "qvohost --csv --field=9 fmtn - 10.2" "$(ms "${best[csv_none]}")" \
  "qvohost -d, --field=9 fmtn - 10.2" "$(ms "${best[plain_none]}")" \
  "cat" "$(ms "${best[cat]}")"
echo
r_csv=$(ratio "${best[mawk]}" "${best[csv]}")
r_plain=$(ratio "${best[mawk]}" "${best[plain]}")
echo "mawk / qvohost --csv           $r_csv  (target >= 2: $(verdict "$r_csv"))"
echo "mawk / qvohost -d,             $r_plain  (target >= 2: $(verdict "$r_plain"))"
echo "qvohost --csv, no field / cat  $(ratio "${best[csv_none]}" "${best[cat]}")"
echo "qvohost -d, no field / cat     $(ratio "${best[plain_none]}" "${best[cat]}")"
echo
for key in csv plain; do
  ((status[$key] == 0)) || echo "qvohost ($key) exited with ${status[$key]}: $(head -n1 "$work/err.$key")"
  if cmp -s "$work/out.$key" "$work/out.mawk"; then
    echo "qvohost ($key) output equals mawk's"
  else
    echo "qvohost ($key) output differs from mawk's in" \
      "$(diff "$work/out.$key" "$work/out.mawk" | grep -c '^<') lines (ties: away from zero against to even)"
  fi
done
for key in csv_none plain_none; do
  if cmp -s "$work/out.$key" "$input"; then
    echo "qvohost ($key) passes every line unchanged"
  else
    echo "qvohost ($key) CHANGED lines: $(diff "$work/out.$key" "$input" | grep -c '^<')"
  fi
done
