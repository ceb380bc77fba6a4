#!/usr/bin/env bash
# Checks the built manual page of qvohost: gzip stores no name or time; groff
# (and man, when there) report nothing; no line of the page set at 80
# columns is wider; it has the sections of a manual page; its examples are
# set in plain ASCII; its date is the day of the build stamp and its source
# names the project version; and every command, option and exit status that
# qvohost --help lists is described in its COMMANDS, OPTIONS and EXIT STATUS.
# Exit 77 (skipped) without groff: .ci/run installs groff-base and man-db.
# Usage: manpage_test.sh QVOHOST PAGE.gz BUILD_STAMP_HEADER VERSION
set -euo pipefail
qvohost=$1 page_gz=$2 stamp_header=$3 version=$4
export LC_ALL=C.UTF-8
if ! command -v groff >/dev/null; then
  echo "SKIP: groff is missing (Debian package groff-base)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() { echo "FAIL: $*"; fail=1; }

# gzip header: flags (byte 3) with no name stored, modification time (4-7) zero.
read -r -a header < <(od -An -tx1 -N8 "$page_gz")
[[ ${header[*]:3:5} == "00 00 00 00 00" ]] || problem "gzip header stores a name or time: ${header[*]}"

page=$work/qvohost.1
gzip -dc "$page_gz" >"$page"

warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
[[ -z $warnings ]] || problem "groff -ww warns: $warnings"
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || problem "man --warnings warns: $warnings"
fi

# Set at 80 columns, as man does for an 80-column terminal.
text=$work/qvohost.txt
groff -man -Tutf8 -rLL=78n -P-cbou "$page" >"$text" 2>/dev/null
while IFS= read -r line; do
  ((${#line} <= 80)) || problem "wider than 80 columns (${#line}): $line"
done <"$text"

for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES \
               EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$text" || problem "no section $section"
done

stamp_day=$(sed -n 's/^#define QVO_BUILD_DATE "\(.*\)"$/\1/p' "$stamp_header")
day=$(date -d "$stamp_day" +%F)
th=".TH QVOHOST 1 $day \"qvowupif $version\" \"User Commands\""
grep -qxF "$th" "$page" || problem "no '$th': $(grep '^\.TH' "$page")"

# The lines of the rendered section $1, without their indentation.
section() {
  awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on { sub(/^ +/, ""); print }' "$text"
}
# Whether a line of section $1 starts with the tag $2, alone or followed by a
# blank (a short tag shares its line with the description).
has_tag() {
  section "$1" | awk -v tag="$2" '
    index($0, tag) == 1 && (length($0) == length(tag) || substr($0, length(tag) + 1, 1) == " ") {
      found = 1
    }
    END { exit !found }'
}
# The left column of the --help block after the line $1, up to a blank line.
help_tags() {
  "$qvohost" --help | awk -v head="$1" '
    $0 == head { on = 1; next }
    on && $0 == "" { exit }
    on && /^  [^ ]/ || on && /^      --/ {
      sub(/^ +/, ""); sub(/  .*/, ""); print
    }'
}

# Examples are copied into shells and run by tests: plain ASCII, as typed.
if section EXAMPLES | LC_ALL=C grep -q '[^ -~]'; then
  problem "EXAMPLES holds characters that are not ASCII: $(section EXAMPLES | LC_ALL=C grep '[^ -~]')"
fi

mapfile -t commands < <(help_tags "Commands:")
mapfile -t options < <(help_tags "Options:")
((${#commands[@]} >= 5 && ${#options[@]} >= 5)) ||
  problem "--help lists too little: commands '${commands[*]}', options '${options[*]}'"
for c in "${commands[@]}"; do
  has_tag COMMANDS "$c" || problem "COMMANDS lacks '$c'"
done
for o in "${options[@]}"; do
  has_tag OPTIONS "$o" || problem "OPTIONS lacks '$o'"
done
mapfile -t statuses < <(help_tags "Exit status:")
((${#statuses[@]} >= 4)) || problem "--help lists exit statuses '${statuses[*]}'"
for s in "${statuses[@]}"; do
  has_tag "EXIT STATUS" "$s" || problem "EXIT STATUS lacks $s"
done
exit $fail
