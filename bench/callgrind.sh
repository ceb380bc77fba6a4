#!/usr/bin/env bash
# Instruction counts per call of the seven call paths, under callgrind.
#
# For each path the driver makes CALLS calls through the module (collection
# switched on only inside the module's routine: fncput, fncinpn or fncinpc) and
# CALLS calls straight into the engine (only inside bench_direct_call). The
# module's instructions are split into its own code (the object qvowupif.so:
# routines, service stubs, PLT entries), the C library routines it calls, and
# the host's services. Symbols are bound at load (LD_BIND_NOW), so that lazy
# binding is not counted.
#
# The target is on the module's cost, its own code plus the C library it
# calls: at most 300 on the four standard paths, 400 on the three harder ones.
# Targets are reported, not enforced: the exit status is 0 unless a run fails.
#
# usage: bench/callgrind.sh [--routines] [BUILD_DIR] [CALLS]
#   --routines  also list the module's own instructions by routine
#   BUILD_DIR   the bench build (default build/bench); CALLS (default 20000)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
routines=()
if [[ "${1:-}" == --routines ]]; then
  routines=(--routines)
  shift
fi
build="${1:-$here/../build/bench}"
calls="${2:-20000}"
driver="$build/bench/call_driver"
[[ -x "$driver" ]] || { echo "no $driver: build the bench preset first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

profile() {  # path mode routine -> callgrind output file
  local out="$work/$1.$2.out"
  LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$out" \
    --compress-strings=no --compress-pos=no --toggle-collect="$3" \
    "$driver" "$1" "$calls" "$2" >/dev/null 2>"$work/log" ||
    { cat "$work/log" >&2; exit 1; }
  echo "$out"
}

routine_of() {
  case "$1" in
    put_*) echo fncput ;;
    read_number) echo fncinpn ;;
    read_hex) echo fncinpc ;;
  esac
}

limit_of() {
  case "$1" in
    put_aligned | put_args | put_cut) echo 400 ;;
    *) echo 300 ;;
  esac
}

echo "instructions per call ($calls calls each)"
for path in put_number put_hex read_number read_hex put_aligned put_args put_cut; do
  echo
  echo "$path: through the module ($(routine_of "$path"))"
  summary="$(python3 "$here/callgrind_summary.py" "${routines[@]}" \
    "$(profile "$path" module "$(routine_of "$path")")" "$calls")"
  echo "$summary"
  echo "$path: direct to the engine"
  python3 "$here/callgrind_summary.py" "$(profile "$path" direct bench_direct_call)" "$calls" |
    grep total
  cost="$(awk '/module (own|libc)/ { n += $3 } END { printf "%d", n + 0.5 }' <<<"$summary")"
  limit="$(limit_of "$path")"
  if ((cost <= limit)); then
    echo "  module own + libc $cost <= $limit: target met"
  else
    echo "  module own + libc $cost > $limit: target MISSED"
  fi
done
