#!/usr/bin/env bash
# The rpm changelog written from the Debian one: each entry's date (with the
# weekday rpm checks), maintainer, version and release, and its changes with
# their continued lines and any ";" kept; a text that is not a changelog stops
# the conversion.
# Usage: rpm_changelog_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1 source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
convert() {
  printf '%s' "$1" >"$work/changelog"
  "$cmake" -DINPUT="$work/changelog" -DOUTPUT="$work/changelog.rpm" -DRELEASE=3 \
    -P "$source_dir/cmake/rpm_changelog.cmake" >"$work/messages" 2>&1
}

convert 'qvowupif (1.1) stable; urgency=low

  * Second release; a fix,
    on two lines.
  * Another change.

 -- A. Packager <packager@example.org>  Mon, 01 Mar 2027 10:00:00 +0100

qvowupif (1.0) stable; urgency=medium

  * First release.

 -- B. Packager <b@example.org>  Tue, 15 Dec 2026 06:00:00 +0000
' || { echo "FAIL: a good changelog is refused:"; cat "$work/messages"; exit 1; }
want='* Mon Mar 01 2027 A. Packager <packager@example.org> - 1.1-3
- Second release; a fix,
  on two lines.
- Another change.

* Tue Dec 15 2026 B. Packager <b@example.org> - 1.0-3
- First release.'
if [[ $(cat "$work/changelog.rpm") != "$want" ]]; then
  echo "FAIL: the rpm changelog differs (< want, > got):"
  diff <(echo "$want") "$work/changelog.rpm" || true
  fail=1
fi

# name | text that must be refused
while IFS='|' read -r name text; do
  if convert "$(printf '%b' "$text")"; then
    echo "FAIL: $name: taken: $(cat "$work/changelog.rpm")"
    fail=1
  fi
done <<'CASES'
no sign-off line|qvowupif (1.0) stable; urgency=medium\n\n  * First release.\n
no change|qvowupif (1.0) stable; urgency=medium\n\n -- A <a@b.c>  Tue, 15 Dec 2026 06:00:00 +0000\n
a stray line|qvowupif (1.0) stable; urgency=medium\n\n  * First release.\nstray\n -- A <a@b.c>  Tue, 15 Dec 2026 06:00:00 +0000\n
no entry|\n
CASES
exit $fail
