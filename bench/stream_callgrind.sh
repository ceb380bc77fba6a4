#!/usr/bin/env bash
# Instructions per value of `qvohost fmtn - FORMAT` under callgrind, split
# into parse, name services, engine, module and the rest of qvohost
# (stream_parts.py says what each holds). The numbers are those of
# streaming.sh (stream_numbers.awk). The command runs over COUNT values and
# over COUNT/10; the difference divided by the difference in values leaves
# the start-up out.
#
# usage: bench/stream_callgrind.sh [BUILD_DIR] [COUNT] [FORMAT]
#   BUILD_DIR  a build holding qvohost (default build/bench); COUNT values
#   (default 200000); FORMAT (default 10.2)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/bench}"
count="${2:-200000}"
format="${3:-10.2}"
qvohost="$(find "$build" -type f -name qvohost -perm -u+x | head -n1)"
[[ -x "$qvohost" ]] || { echo "no qvohost under $build" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
short=$((count / 10))
((short > 0)) || { echo "COUNT must be at least 10" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
awk -v n="$count" -f "$here/stream_numbers.awk" >"$work/long"
head -n "$short" "$work/long" >"$work/short"

profile() {  # input -> callgrind output file
  LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" \
    --compress-strings=no --compress-pos=no \
    "$qvohost" fmtn - "$format" <"$work/$1" >/dev/null 2>"$work/log" ||
    { cat "$work/log" >&2; exit 1; }
}
profile long
profile short

echo "qvohost fmtn - $format: instructions per value ($count and $short values)"
python3 "$here/stream_parts.py" "$work/long.out" "$count" "$work/short.out" "$short"
