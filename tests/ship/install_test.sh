#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there.
#   all:    every component; the installed qvohost, run from elsewhere with no
#           option and no QVO_MODULE, finds the installed module and runs each
#           function once (a module beside it would come first); qvohost info
#           names the file's build ID and SHA-256.
#   module: the module component alone installs qvowupif.so and nothing else.
# Usage: install_test.sh all|module CMAKE BUILD_DIR BINDIR MODULEDIR MANDIR DOCDIR
set -euo pipefail
mode=$1 cmake=$2 build=$3 bindir=$4 moduledir=$5 mandir=$6 docdir=$7
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

installed_files() { (cd "$prefix" && find . -type f | sed 's|^\./||' | sort); }

if [[ $mode == module ]]; then
  "$cmake" --install "$build" --component module --prefix "$prefix" >/dev/null
  [[ $(installed_files) == "$moduledir/qvowupif.so" ]] ||
    problem "module component installed: $(installed_files)"
  exit $fail
fi

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
expected=$(sort <<FILES
$bindir/qvohost
$moduledir/qvowupif.so
$mandir/man1/qvohost.1.gz
$docdir/README.md
$docdir/CATALOG.md
FILES
)
[[ $(installed_files) == "$expected" ]] || problem "installed: $(installed_files)"
module="$prefix/$moduledir/qvowupif.so"
cmp -s "$build/qvowupif.so" "$module" || problem "installed module differs from the built one"

# command | expected output
cd /
while IFS='|' read -r -a call; do
  want=${call[-1]}
  unset 'call[-1]'
  got=$(env -u QVO_MODULE "$prefix/$bindir/qvohost" "${call[@]}" 2>&1) ||
    problem "qvohost ${call[*]} failed: $got"
  [[ $got == "$want" ]] || problem "qvohost ${call[*]}: got '$got', want '$want'"
done <<'CALLS'
fmtc|AB|$HEX8.|4142
fmtn|3.14159|F8.2|    3.14
readc|Zm9vYmFy|$BASE64X|foobar
readn|4059000000000000|HEX16.|100
CALLS

# A file beside the command comes before the module folder.
echo "not a module" >"$prefix/$bindir/qvowupif.so"
if got=$(env -u QVO_MODULE "$prefix/$bindir/qvohost" fmtc AB '$HEX8.' 2>&1) ||
   [[ $got != *"$prefix/$bindir/qvowupif.so (beside the command): not a shared object"* ]]; then
  problem "qvohost with a file beside it: $got"
fi
rm "$prefix/$bindir/qvowupif.so"

info=$(env -u QVO_MODULE "$prefix/$bindir/qvohost" info)
build_id=$(LC_ALL=C readelf -n "$module" | sed -n 's/^ *Build ID: //p')
sha=$(sha256sum "$module" | cut -d' ' -f1)
for line in "module           $(realpath "$module")" "build id         $build_id" \
            "sha-256          $sha"; do
  grep -qxF "$line" <<<"$info" || problem "qvohost info lacks '$line'"
done
exit $fail
