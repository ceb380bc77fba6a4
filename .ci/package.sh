#!/usr/bin/env bash
# Builds the packages (the package preset: prefix /usr, Debian layout), lists
# their contents and control fields, and checks what a host machine relies on:
# the module packages hold the module alone, in the multiarch module folder of
# the .deb, the module's .deb depends on the C library alone, every packaged
# folder is drwxr-xr-x whatever the umask, and the unpacked packages run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/package/packages
rm -rf "$out"
# Under a strict umask: what the packages hold must not depend on it.
(umask 077 && cmake --workflow --preset package)
fail=0
problem() { echo "FAIL: $*"; fail=1; }
files() { grep -v '/$' | sed 's|^\./||' | sort; }

for deb in "$out"/*.deb; do
  echo "== $deb"
  dpkg-deb --field "$deb"
  dpkg-deb --contents "$deb"
done
for tgz in "$out"/*.tar.gz; do
  echo "== $tgz"
  tar -tzf "$tgz"
done

version=$(sed -n 's/^project(qvowupif VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb="$out/qvowupif-module_${version}_amd64.deb"
tgz="$out/qvowupif-module-${version}-Linux-x86_64.tar.gz"
[[ $(dpkg-deb --contents "$deb" | awk '{print $6}' | files) == "usr/lib/$multiarch/qvo/qvowupif.so" ]] ||
  problem "$deb holds more or other than the module"
[[ $(tar -tzf "$tgz" | files) == "lib/$multiarch/qvo/qvowupif.so" ]] ||
  problem "$tgz holds more or other than the module"
# Every folder in every package is readable and searchable by all.
for d in "$out"/*.deb; do
  dpkg-deb --contents "$d" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print FILENAME ": " $1 " " $6}' FILENAME="$d"
done | grep . && problem "a packaged folder is not drwxr-xr-x"
for t in "$out"/*.tar.gz; do
  tar -tvzf "$t" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print FILENAME ": " $1 " " $6}' FILENAME="$t"
done | grep . && problem "an archived folder is not drwxr-xr-x"
depends=$(dpkg-deb --field "$deb" Depends)
[[ $depends =~ ^libc6(\ \(.*\))?$ ]] || problem "$deb depends on: $depends"
# The two .deb packages unpacked together: their qvohost finds their module.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
for d in "$out"/*.deb; do dpkg-deb --extract "$d" "$root"; done
[[ $(env -u QVO_MODULE "$root/usr/bin/qvohost" fmtc AB '$HEX8.') == 4142 ]] ||
  problem "the packaged qvohost does not run the packaged module"
cmp -s "$root/usr/lib/$multiarch/qvo/qvowupif.so" build/package/qvowupif.so ||
  problem "the packaged module differs from the built one"

for component in module tools; do
  [[ -f "$out/qvowupif-${component}_${version}_amd64.deb" ]] || problem "no $component .deb"
  [[ -f "$out/qvowupif-${component}-${version}-Linux-x86_64.tar.gz" ]] || problem "no $component .tar.gz"
done
exit $fail
