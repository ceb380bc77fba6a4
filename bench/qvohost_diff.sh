#!/usr/bin/env bash
# Builds qvohost and the module of a reference commit (default HEAD) in a
# scratch directory, then streams the same COUNT varied numbers
# (varied_numbers.py) through `fmtn` with each of several formats, with both
# builds, and compares what they print byte for byte. Standard error and the
# exit status are compared too, and reported apart: a message added since the
# reference differs there without changing any result.
#
# The exit status is 1 when any result differs.
#
# usage: bench/qvohost_diff.sh [REF] [BUILD_DIR] [COUNT]
#   BUILD_DIR  a build holding qvohost (default build/bench); COUNT numbers
#              (default 1000000)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
ref="${1:-HEAD}"
build="${2:-$root/build/bench}"
count="${3:-1000000}"
formats=(10.2 F8.2 12.4 F4. 32.17 Z10.3 E12. E10.3 HEX16. HEX8.)
qvohost="$(find "$build" -type f -name qvohost -perm -u+x | head -n1)"
[[ -x "$qvohost" ]] || { echo "no qvohost under $build" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git -C "$root" archive "$ref" | tar -x -C "$work"
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --target qvohost qvowupif -j4 >/dev/null
reference="$work/build/qvohost"

python3 "$here/varied_numbers.py" "$count" >"$work/numbers"

run() {  # qvohost format name: results, messages and exit status into files
  local status=0
  "$1" fmtn - "$2" <"$work/numbers" >"$work/$3.out" 2>"$work/$3.err" || status=$?
  echo "$status" >"$work/$3.status"
}

differ=0
echo "qvohost of $ref against $qvohost, $count numbers per format"
for format in "${formats[@]}"; do
  run "$reference" "$format" ref
  run "$qvohost" "$format" new
  if cmp -s "$work/ref.out" "$work/new.out"; then
    verdict="results identical"
  else
    differ=1
    lines="$(diff "$work/ref.out" "$work/new.out" | grep -c '^<' || true)"
    verdict="results DIFFER in $lines lines; the first:"
  fi
  messages="standard error $(wc -l <"$work/ref.err") / $(wc -l <"$work/new.err") lines"
  cmp -s "$work/ref.err" "$work/new.err" && messages+=", identical" || messages+=", differ"
  status="exit $(cat "$work/ref.status") / $(cat "$work/new.status")"
  printf '  %-7s %s (%s; %s)\n' "$format" "$verdict" "$messages" "$status"
  if [[ "$verdict" != "results identical" ]]; then
    # awk stops reading after five: paste's broken pipe is expected.
    paste -d'|' "$work/numbers" "$work/ref.out" "$work/new.out" |
      awk -F'|' '$2 != $3 { printf "    %s: [%s] against [%s]\n", $1, $2, $3; if (++n == 5) exit }' ||
      true
  fi
done
exit "$differ"
