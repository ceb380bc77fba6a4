#!/usr/bin/env bash
# Checks the built module's binary interface: the exact set of exported names,
# symbolic binding, run path, needed libraries, entry address and stack flags.
# Usage: check_interface.sh MODULE [--sanitized]
set -euo pipefail
so=$1
sanitized=${2:-}
fail=0
problem() { echo "FAIL: $*"; fail=1; }

expected=$(sort <<'NAMES'
Exported_RZHandle
fncinpc
fncinpn
fncput
fnzgarg
himodcn
mcn_main
mcn_pcns
min
pcn_QVOWUPIF
qvowupif
rzfncSetRetstg
rzvercn1
v_global_gcb_anchor
v_global_pidb_anchor
vi_mcn
vzatl
vzmp
wzstjls
wzstpos
wzstrip
wztxxlt
wzrlchr
_wzrlchr_0_320
wzstrlo
_wzstrlo_0_330
wzstrup
_wzstrup_0_331
wzsxcch
_wzsxcch_4_7
wzsxrch
_wzsxrch_4_39
xfxbic
_xfxbic_39_19
xfxbin
_xfxbin_39_20
xfxbpc
_xfxbpc_39_21
xfxbpn
_xfxbpn_39_22
xfrdel
_xfrdel_39_25
xfrname
_xfrname_39_27
znamsuf
_znamsuf_39_192
NAMES
)
actual=$(nm -D --defined-only "$so" | awk '{print $3}' | sort)
if [[ "$actual" != "$expected" ]]; then
  problem "exported names differ (< expected, > actual):"
  diff <(echo "$expected") <(echo "$actual") || true
fi

# Each stub is one body under two names.
for pair in wzrlchr:_wzrlchr_0_320 xfrname:_xfrname_39_27 znamsuf:_znamsuf_39_192 xfxbpc:_xfxbpc_39_21; do
  a=$(nm -D "$so" | awk -v n="${pair%%:*}" '$3==n {print $1}')
  b=$(nm -D "$so" | awk -v n="${pair##*:}" '$3==n {print $1}')
  [[ -n "$a" && "$a" == "$b" ]] || problem "${pair%%:*} and ${pair##*:} are not one body"
done

dyn=$(readelf -dW "$so")
grep -qE '\(SYMBOLIC\)|FLAGS.*SYMBOLIC' <<<"$dyn" || problem "no symbolic binding"
grep -qE '\((RUNPATH|RPATH)\).*\[\$ORIGIN\]' <<<"$dyn" || problem "run path is not \$ORIGIN"
needed=$(grep '(NEEDED)' <<<"$dyn" | sed -E 's/.*\[(.*)\]/\1/' | sort | tr '\n' ' ')
if [[ "$sanitized" != "--sanitized" && "$needed" != "libc.so.6 " ]]; then
  problem "needed libraries are '$needed', expected only libc.so.6"
fi

entry=$(readelf -hW "$so" | awk '/Entry point address/ {print $4}')
main=$(nm -D "$so" | awk '$3=="mcn_main" {print $1}')
if (( entry == 0 || 16#${main:-0} != entry )); then
  problem "ELF entry $entry is not mcn_main (0x$main)"
fi

readelf -lW "$so" | grep GNU_STACK | grep -q 'RWE' && problem "executable stack"

if (( fail )); then exit 1; fi
echo "interface of $so: ok"
