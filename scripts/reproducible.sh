#!/usr/bin/env bash
# Builds qvowupif.so twice from two copies of this source tree, in two
# different folders, with the same SOURCE_DATE_EPOCH and TZ, and compares the
# two files' SHA-256 digests. The first build is in the preset's own build
# folder inside the tree, the second in a folder of another name outside it.
# Exit status 0 when they are the same.
# Usage: scripts/reproducible.sh [PRESET...]   (default: default package)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
presets=("$@")
((${#presets[@]})) || presets=(default package)

# The time of the last commit, or a fixed one outside a git checkout.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1700000000)}
export TZ=${TZ:-UTC}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree as it stands, without build folders or the git database.
copy_source() {
  mkdir -p "$1"
  tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude=./.cache -cf - . |
    tar -C "$1" -xf -
}
copy_source "$work/one/src"
copy_source "$work/second/place/qvowupif"

status=0
for preset in "${presets[@]}"; do
  digests=()
  for build in "$work/one/src/build/$preset" "$work/second/out-of-tree-$preset"; do
    src=$work/one/src
    [[ $build == "$src"/* ]] || src=$work/second/place/qvowupif
    (cd "$src" &&
      cmake --preset "$preset" -B "$build" -DQVO_BUILD_TESTS=OFF >/dev/null &&
      cmake --build "$build" --target qvowupif -j4 >/dev/null)
    digests+=("$(sha256sum "$build/qvowupif.so" | cut -d' ' -f1)")
  done
  if [[ ${digests[0]} == "${digests[1]}" ]]; then
    echo "$preset: qvowupif.so reproduced: sha256 ${digests[0]}"
  else
    echo "$preset: qvowupif.so differs between the builds: ${digests[0]} ${digests[1]}"
    status=1
  fi
done
exit $status
