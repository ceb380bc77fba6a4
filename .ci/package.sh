#!/usr/bin/env bash
# Builds the packages of both families: the package preset (prefix /usr,
# Debian layout: .deb and .tar.gz per component) and the package-rpm preset
# (Red Hat layout: .rpm per component), with the last commit's time as the
# build stamp so that both build the same module. Lists their contents and
# metadata, lints them (lintian, rpmlint: no error, no warning), and checks
# what a host machine relies on: the module packages hold the module and its
# documents, in the multiarch module folder of the .deb and in lib64 of the
# .rpm; each .rpm carries the project's changelog; the module depends on the
# C library alone; binaries are stripped and the debug package holds their debug information by build ID; modes do not
# follow the umask; one version everywhere; SHA256SUMS holds; and the packaged
# qvohost, unpacked with its module from each family, runs the module and
# passes its self-check.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/package/packages
rm -rf "$out"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1700000000)}
export TZ=${TZ:-UTC}
# Under a strict umask: what the packages hold must not depend on it.
(umask 077 && cmake --workflow --preset package && cmake --workflow --preset package-rpm)
fail=0
problem() { echo "FAIL: $*"; fail=1; }
files() { grep -v '/$' | sed 's|^\./||' | sort; }

version=$(sed -n 's/^project(qvowupif VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
components=(module tools debug)
declare -A deb_name=([module]=qvowupif-module [tools]=qvowupif-tools [debug]=qvowupif-dbg)
declare -A rpm_name=([module]=qvowupif-module [tools]=qvowupif-tools [debug]=qvowupif-debuginfo)
deb_of() { echo "$out/${deb_name[$1]}_${version}_amd64.deb"; }
rpm_of() { echo "$out/${rpm_name[$1]}-${version}-1.x86_64.rpm"; }
tgz_of() { echo "$out/qvowupif-$1-${version}-Linux-x86_64.tar.gz"; }
for c in "${components[@]}"; do
  for p in "$(deb_of "$c")" "$(rpm_of "$c")" "$(tgz_of "$c")"; do
    [[ -f $p ]] || problem "no $p"
  done
done
((fail == 0)) || exit 1

echo "== packages"
ls -l "$out"
for deb in "$out"/*.deb; do
  echo "== $deb"
  dpkg-deb --field "$deb"
  dpkg-deb --contents "$deb"
done
for rpm in "$out"/*.rpm; do
  echo "== $rpm"
  rpm -qpi "$rpm"
  echo "-- files"
  rpm -qplv "$rpm"
  echo "-- requires"
  rpm -qpR "$rpm"
done
for tgz in "$out"/*.tar.gz; do
  echo "== $tgz"
  tar -tzf "$tgz"
done

echo "== lintian"
lintian --fail-on error,warning "$out"/*.deb || problem "lintian reports errors or warnings"
echo "== rpmlint"
if lint=$(rpmlint -c packaging/rpmlint.toml -r packaging/rpmlintrc "$out"/*.rpm 2>&1); then
  echo "$lint"
else
  echo "$lint"
  problem "rpmlint reports errors"
fi
grep -qE '^[^ ]+: W: ' <<<"$lint" && problem "rpmlint reports warnings"

echo "== digests"
(cd "$out" && sha256sum -c SHA256SUMS) || problem "SHA256SUMS does not hold"
listed=$(awk '{print $2}' "$out/SHA256SUMS" | sort)
[[ $listed == "$(cd "$out" && ls -- *.deb *.rpm *.tar.gz | sort)" ]] ||
  problem "SHA256SUMS does not list every package: $listed"

echo "== versions"
for c in "${components[@]}"; do
  v=$(dpkg-deb --field "$(deb_of "$c")" Version)
  [[ $v == "$version" ]] || problem "$(deb_of "$c") has version $v"
  v=$(rpm -qp --queryformat '%{VERSION}' "$(rpm_of "$c")")
  [[ $v == "$version" ]] || problem "$(rpm_of "$c") has version $v"
done

echo "== changelogs"
# Each .rpm carries the project's changelog: an entry for each version of
# packaging/changelog.in, newest first, with its changes.
want=$(sed -n 's/^qvowupif (\([^)]*\)).*/\1-1/p' packaging/changelog.in)
for c in "${components[@]}"; do
  got=$(rpm -qp --changelog "$(rpm_of "$c")")
  [[ $(sed -n 's/^\* .* - //p' <<<"$got") == "$want" ]] ||
    problem "$(rpm_of "$c") has not the project's changelog: $got"
  grep -qF "$(sed -n '3s/^  \* //p' packaging/changelog.in)" <<<"$got" ||
    problem "$(rpm_of "$c") has not the changes of the project's changelog: $got"
done

echo "== contents"
docs() { printf '%s\n' "usr/share/doc/$1/changelog.gz" "usr/share/doc/$1/copyright"; }
want=$( (echo "usr/lib/$multiarch/qvo/qvowupif.so"; docs qvowupif-module) | sort)
[[ $(dpkg-deb --contents "$(deb_of module)" | awk '{print $6}' | files) == "$want" ]] ||
  problem "the module .deb holds more or other than the module and its documents"
[[ $(tar -tzf "$(tgz_of module)" | files) == "$(sed 's|^usr/||' <<<"$want")" ]] ||
  problem "the module .tar.gz holds more or other than the module and its documents"
want=$( (echo "usr/lib64/qvo/qvowupif.so"; docs qvowupif-module) | sort)
[[ $(rpm -qplv "$(rpm_of module)" | awk '$1 !~ /^d/ {print substr($9, 2)}' | sort) == "$want" ]] ||
  problem "the module .rpm holds more or other than the module and its documents"
# Folders readable and searchable by all; files 0644, commands (and the rpm
# module, which rpm reads requirements from only when executable) 0755.
for d in "$out"/*.deb; do
  dpkg-deb --contents "$d" | awk '
    $1 ~ /^d/ && $1 != "drwxr-xr-x" ||
    $1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" ||
    $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" {print pkg ": " $1 " " $6}' pkg="$d"
done | grep . && problem "a packaged file or folder has the wrong mode"
for t in "$out"/*.tar.gz; do
  tar -tvzf "$t" | awk '
    $1 ~ /^d/ && $1 != "drwxr-xr-x" ||
    $1 ~ /^-/ && $6 ~ /^bin\// && $1 != "-rwxr-xr-x" ||
    $1 ~ /^-/ && $6 !~ /^bin\// && $1 != "-rw-r--r--" {print pkg ": " $1 " " $6}' pkg="$t"
done | grep . && problem "an archived file or folder has the wrong mode"
for r in "$out"/*.rpm; do
  rpm -qplv "$r" | awk '
    $1 ~ /^d/ && $1 != "drwxr-xr-x" ||
    $1 ~ /^-/ && $9 ~ /^\/usr\/(bin\/|lib64\/qvo\/)/ && $1 != "-rwxr-xr-x" ||
    $1 ~ /^-/ && $9 !~ /^\/usr\/(bin\/|lib64\/qvo\/)/ && $1 != "-rw-r--r--" {print pkg ": " $1 " " $9}' pkg="$r"
done | grep . && problem "an rpm file or folder has the wrong mode"
ls -l "$out" | awk 'NR > 1 && $1 ~ /^-/ && $1 != "-rw-r--r--" {print}' | grep . &&
  problem "a package file is not readable by all"

echo "== requirements"
depends=$(dpkg-deb --field "$(deb_of module)" Depends)
[[ $depends =~ ^libc6(\ \(.*\))?$ ]] || problem "the module .deb depends on: $depends"
requires=$(rpm -qpR "$(rpm_of module)" | grep -v -e '^libc\.so\.6(' -e '^rpmlib(' -e '^rtld(GNU_HASH)$' || true)
[[ -z $requires ]] || problem "the module .rpm requires: $requires"

# Each family unpacked into a temporary root: the packaged module is the built
# one, stripped; the debug package holds the debug information of both
# binaries under their build IDs; the packaged qvohost finds the packaged
# module with no option, runs it and passes its self-check.
roots=$(mktemp -d)
trap 'rm -rf "$roots"' EXIT
mkdir "$roots/deb" "$roots/rpm"
for c in "${components[@]}"; do
  dpkg-deb --extract "$(deb_of "$c")" "$roots/deb"
  rpm2cpio "$(rpm_of "$c")" | (cd "$roots/rpm" && cpio -id --quiet)
done
build_id() { LC_ALL=C readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }
for family in deb rpm; do
  root=$roots/$family
  module=$root/usr/lib/$multiarch/qvo/qvowupif.so
  [[ $family == rpm ]] && module=$root/usr/lib64/qvo/qvowupif.so
  echo "== $family: the packaged qvohost and module"
  cmp -s "$module" build/package/qvowupif.so || problem "$family: the packaged module differs from the built one"
  for binary in "$module" "$root/usr/bin/qvohost"; do
    LC_ALL=C readelf -S "$binary" | grep -e '\.debug_info' -e '\.symtab' >/dev/null &&
      problem "$family: $binary is not stripped"
    id=$(build_id "$binary")
    debug=$root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [[ -n $id && -f $debug ]] || problem "$family: no debug file for $binary (build ID '$id')"
    [[ -f $debug ]] && { LC_ALL=C readelf -S "$debug" 2>/dev/null | grep '\.debug_info' >/dev/null ||
      problem "$family: $debug holds no debug information"; }
  done
  [[ $(cd / && env -u QVO_MODULE "$root/usr/bin/qvohost" fmtc AB '$HEX8.') == 4142 ]] ||
    problem "$family: the packaged qvohost does not run the packaged module"
  (cd / && env -u QVO_MODULE "$root/usr/bin/qvohost" check) ||
    problem "$family: qvohost check fails on the packaged module"
done
cmp -s "$roots/deb/usr/lib/$multiarch/qvo/qvowupif.so" "$roots/rpm/usr/lib64/qvo/qvowupif.so" ||
  problem "the .deb and .rpm modules differ"
exit $fail
