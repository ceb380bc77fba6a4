#!/usr/bin/env bash
# What a new build stamp rebuilds, read from the build graph of this build:
# every object whose compilation read the stamp header, then every file built
# from one of those as a real input (an order-only input rebuilds nothing).
# Each library and program among them must hold the stamp (a build date or a
# build text): a file that is rebuilt after a configure without holding the
# stamp is work for nothing. The module must be among them.
# Exit 77 (skipped) for a generator other than Ninja.
# Usage: stamp_rebuild_test.sh GENERATOR NINJA BUILD_DIR
set -euo pipefail
generator=$1 ninja=$2 build=$3
if [[ $generator != Ninja* ]]; then
  echo "SKIP: the build graph is read with ninja; this build uses $generator"
  exit 77
fi
cd "$build"
fail=0
problem() { echo "FAIL: $*"; fail=1; }

stamp_header=generated/module/build_stamp.h
# A build date (Dec 15 2026) or a build text (Tue Dec 15 10:58:01 UTC 2026),
# whatever stamp the file was built with.
date='[A-Z][a-z][a-z] [0-9][0-9] [0-9]{4}'
text='[A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] '

# The objects whose recorded header dependencies name the stamp header.
mapfile -t frontier < <("$ninja" -t deps | awk -v h="$stamp_header" '
  /^[^ ].*: #deps/ { sub(/: #deps.*/, ""); target = $0 }
  /^ / && substr($1, length($1) - length(h) + 1) == h { print target }' | sort -u)
((${#frontier[@]})) || { echo "FAIL: no object reads $stamp_header"; exit 1; }

# The build edge of a node: its rule, then its real inputs, one a line.
real_inputs() {
  "$ninja" -t query "$1" | awk '
    /^  input: / { print $2; on = 1; next }
    /^  outputs:/ { exit }
    on && !/^    \|/ { print $1 }
    on && /^    \| / { print $2 }'
}
dependents() {
  "$ninja" -t query "$1" | awk '/^  outputs:/ { on = 1; next } on { print $1 }' | sort -u
}

declare -A rebuilt=()
for object in "${frontier[@]}"; do rebuilt[$object]=compile; done
while ((${#frontier[@]})); do
  node=${frontier[0]}
  frontier=("${frontier[@]:1}")
  while IFS= read -r out; do
    [[ -n $out && -z ${rebuilt[$out]:-} ]] || continue
    mapfile -t edge < <(real_inputs "$out")
    [[ ${edge[0]:-phony} != phony ]] || continue
    for input in "${edge[@]:1}"; do
      if [[ $input == "$node" || $input == "$PWD/$node" ]]; then
        rebuilt[$out]=${edge[0]}
        frontier+=("$out")
        break
      fi
    done
  done < <(dependents "$node")
done

[[ -n ${rebuilt[qvowupif.so]:-} ]] || problem "the module is not rebuilt for a new stamp"
# An object compiled from the stamp header holds the stamp by construction:
# its bytes are not read, since an LTO object keeps its code in compressed
# sections that show the stamp's text or not by the rest of their bytes.
# An archive holds it when one of its members is such an object; a linked
# library or program is plain code and data, and is read for the stamp.
declare -A compiled=()
for file in "${!rebuilt[@]}"; do
  [[ ${rebuilt[$file]} == compile ]] && compiled[${file##*/}]=1
done
holds_compiled_member() {
  local member
  while IFS= read -r member; do
    [[ -n ${compiled[$member]:-} ]] && return 0
  done < <(ar t "$1")
  return 1
}
for file in "${!rebuilt[@]}"; do
  [[ ${rebuilt[$file]} == compile ]] && continue
  case $(head -c 8 "$file" | tr -d '\0') in
    '!<arch>'*)
      holds_compiled_member "$file" ||
        problem "$file is rebuilt for a new build stamp but holds no object compiled with it" ;;
    $'\x7fELF'*)
      grep -aqE -e "$date" -e "$text" "$file" ||
        problem "$file is rebuilt for a new build stamp but does not hold it" ;;
  esac
done
echo "rebuilt for a new stamp: $(printf '%s\n' "${!rebuilt[@]}" | sort | tr '\n' ' ')"
exit $fail
