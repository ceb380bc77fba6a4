#!/usr/bin/env bash
# Builds qvowupif.so twice from two copies of this source tree, in two
# different folders, with the same SOURCE_DATE_EPOCH and TZ, and compares the
# two files' SHA-256 digests; for a package preset (package: .deb and .tar.gz,
# package-rpm: .rpm), the packages too, each with its namesake. The first build
# is in the preset's own build folder inside the tree, the second in a folder
# of another name outside it. Exit status 0 when all are the same.
# Usage: scripts/reproducible.sh [PRESET...]   (default: default package package-rpm)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
presets=("$@")
((${#presets[@]})) || presets=(default package package-rpm)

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

# Builds the preset in folder $2 from the tree in $3: the module, or for a
# package preset everything and its packages, in $2/packages.
build() {
  local preset=$1 build=$2 src=$3
  local log=$build.log
  mkdir -p "$(dirname "$build")"
  if ! {
    (cd "$src" && cmake --preset "$preset" -B "$build" -DQVO_BUILD_TESTS=OFF) &&
      if [[ $preset == package* ]]; then
        cmake --build "$build" -j4 && (cd "$build" && cpack -B "$build/packages")
      else
        cmake --build "$build" --target qvowupif -j4
      fi
  } >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "$preset: the build in $build failed"
    exit 1
  fi
}

# The files to compare, relative to a build folder, and their digests.
digests() {
  (cd "$1" && sha256sum qvowupif.so $(
    [[ -d packages ]] && find packages -maxdepth 1 -type f \( -name '*.deb' -o -name '*.rpm' -o -name '*.tar.gz' \) | sort))
}

status=0
for preset in "${presets[@]}"; do
  one=$work/one/src/build/$preset
  second=$work/second/out-of-tree-$preset
  build "$preset" "$one" "$work/one/src"
  build "$preset" "$second" "$work/second/place/qvowupif"
  if diff <(digests "$one") <(digests "$second") >"$work/diff"; then
    echo "$preset: reproduced:"
    digests "$one" | sed 's/^/  /'
  else
    echo "$preset: differs between the builds (< first, > second):"
    cat "$work/diff"
    status=1
  fi
done
exit $status
