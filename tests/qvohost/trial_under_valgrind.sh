#!/bin/sh
# qvohost info and check of the project's module under valgrind, with and
# without --trace-children: the trial runs (as qvohost, not as valgrind) and
# the module passes, with the output of a run without valgrind. With a limit
# that a trial under valgrind cannot start within, qvohost says that it loads
# the module without a trial, and still passes it.
# Usage: trial_under_valgrind.sh VALGRIND QVOHOST MODULE
set -u
valgrind=$1 qvohost=$2 module=$3
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

for command in info check; do
  want=$("$qvohost" "$command" "$module") || fail "$command without valgrind"
  for trace in no yes; do
    got=$("$valgrind" -q --error-exitcode=99 --trace-children=$trace \
      "$qvohost" "$command" "$module" 2>err.$$) || fail "$command, --trace-children=$trace: exit $?"
    [ "$got" = "$want" ] || fail "$command, --trace-children=$trace: other output"
    [ ! -s err.$$ ] || fail "$command, --trace-children=$trace: $(cat err.$$)"
  done
done

got=$(QVO_TRIAL_TIMEOUT=0.001 "$valgrind" -q --error-exitcode=99 --trace-children=yes \
  "$qvohost" check "$module" 2>err.$$) || fail "check, no trial: exit $?"
case $(cat err.$$) in
  "qvohost: loading the module '$module' without a trial: $qvohost did not start within 1 ms") ;;
  *) fail "check, no trial: $(cat err.$$)" ;;
esac
case $got in
  *" 0 failed") ;;
  *) fail "check, no trial: $got" ;;
esac
rm -f err.$$
exit $failed
