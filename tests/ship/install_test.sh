#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there.
#   all:    every component; the installed qvohost, run from elsewhere with no
#           option and no QVO_MODULE, finds the installed module, runs each
#           function once (a module beside it would come first) and passes its
#           self-check; qvohost info names the file's build ID and SHA-256;
#           with split debug information, the binaries are stripped and their
#           debug files are installed under their build IDs.
#   module: the module component alone installs qvowupif.so and its package
#           documents, nothing else.
# Each component's documents are in the doc folder of its package.
# Usage: install_test.sh all|module CMAKE BUILD_DIR BINDIR MODULEDIR MANDIR DOCROOT SPLIT_DEBUG
set -euo pipefail
mode=$1 cmake=$2 build=$3 bindir=$4 moduledir=$5 mandir=$6 docroot=$7 split_debug=$8
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

installed_files() { (cd "$prefix" && find . -type f | sed 's|^\./||' | sort); }

package_docs() { printf '%s\n' "$docroot/$1/copyright" "$docroot/$1/changelog.gz"; }
build_id() { LC_ALL=C readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }
debug_file() {
  local id
  id=$(build_id "$1")
  echo "lib/debug/.build-id/${id:0:2}/${id:2}.debug"
}

module_files=$( (echo "$moduledir/qvowupif.so"; package_docs qvowupif-module) | sort)
if [[ $mode == module ]]; then
  "$cmake" --install "$build" --component module --prefix "$prefix" >/dev/null
  [[ $(installed_files) == "$module_files" ]] ||
    problem "module component installed: $(installed_files)"
  exit $fail
fi

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
module="$prefix/$moduledir/qvowupif.so"
qvohost="$prefix/$bindir/qvohost"
expected=$(sort <<FILES
$module_files
$bindir/qvohost
$mandir/man1/qvohost.1.gz
$docroot/qvowupif-tools/README.md
$docroot/qvowupif-tools/CATALOG.md
$(package_docs qvowupif-tools)
$(package_docs qvowupif-dbg)
$([[ $split_debug == ON ]] && debug_file "$module" && debug_file "$qvohost")
FILES
)
expected=$(grep . <<<"$expected")  # no debug files: no empty line
[[ $(installed_files) == "$expected" ]] || problem "installed: $(installed_files)"
cmp -s "$build/qvowupif.so" "$module" || problem "installed module differs from the built one"
[[ $(stat -c %a "$module") == 644 ]] || problem "installed module has mode $(stat -c %a "$module")"
if [[ $split_debug == ON ]]; then
  # grep reads all of readelf's output: with pipefail, grep -q could end the
  # pipeline early and readelf's SIGPIPE would read as a failed check.
  for binary in "$module" "$qvohost"; do
    LC_ALL=C readelf -S "$binary" | grep -e '\.debug_info' -e '\.symtab' >/dev/null &&
      problem "$binary is not stripped"
    LC_ALL=C readelf -S "$prefix/$(debug_file "$binary")" 2>/dev/null | grep '\.debug_info' >/dev/null ||
      problem "the debug file of $binary holds no debug information"
  done
fi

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

got=$(env -u QVO_MODULE "$prefix/$bindir/qvohost" check 2>&1) ||
  problem "qvohost check of the installed module failed: $got"
[[ $got == *" passed, 0 failed" ]] || problem "qvohost check: $got"

# A file beside the command comes before the module folder.
echo "not a module" >"$prefix/$bindir/qvowupif.so"
if got=$(env -u QVO_MODULE "$prefix/$bindir/qvohost" fmtc AB '$HEX8.' 2>&1) ||
   [[ $got != *"'$prefix/$bindir/qvowupif.so' (beside the command): not a shared object"* ]]; then
  problem "qvohost with a file beside it: $got"
fi
rm "$prefix/$bindir/qvowupif.so"

info=$(env -u QVO_MODULE "$prefix/$bindir/qvohost" info)
build_id=$(LC_ALL=C readelf -n "$module" | sed -n 's/^ *Build ID: //p')
sha=$(sha256sum "$module" | cut -d' ' -f1)
for line in "module           '$(realpath "$module")'" "build id         $build_id" \
            "sha-256          $sha"; do
  grep -qxF "$line" <<<"$info" || problem "qvohost info lacks '$line'"
done
exit $fail
