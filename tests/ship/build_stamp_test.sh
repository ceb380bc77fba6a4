#!/usr/bin/env bash
# The build stamp is the time of SOURCE_DATE_EPOCH written as local time in
# the zone of TZ, with the zone's abbreviation; the date of the image block
# follows the same local time. Without SOURCE_DATE_EPOCH, the time of a git
# checkout's last commit, so that two configures of one commit agree.
# Usage: build_stamp_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# TZ | SOURCE_DATE_EPOCH | build date | build text
while IFS='|' read -r tz epoch date text; do
  header="$work/build_stamp.h"
  TZ=$tz SOURCE_DATE_EPOCH=$epoch "$cmake" -DQVO_STAMP_HEADER="$header" \
    -P "$source_dir/cmake/build_stamp.cmake"
  for line in "#define QVO_BUILD_TIME $epoch" "#define QVO_BUILD_DATE \"$date\"" \
              "#define QVO_BUILD_TEXT \"$text\""; do
    if ! grep -qxF "$line" "$header"; then
      echo "FAIL: TZ=$tz SOURCE_DATE_EPOCH=$epoch: no line '$line' in:"
      cat "$header"
      fail=1
    fi
  done
done <<'CASES'
UTC0|0|Jan 01 1970|Thu Jan 01 00:00:00 UTC 1970
EST5|0|Dec 31 1969|Wed Dec 31 19:00:00 EST 1969
EST5|86399|Jan 01 1970|Thu Jan 01 18:59:59 EST 1970
CEST-2|1700000000|Nov 15 2023|Wed Nov 15 00:13:20 CEST 2023
<+0530>-5:30|86399|Jan 02 1970|Fri Jan 02 05:29:59 +0530 1970
CASES

commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) || commit_time=
if [[ -n $commit_time ]]; then
  header="$work/build_stamp.h"
  env -u SOURCE_DATE_EPOCH TZ=UTC0 "$cmake" -DQVO_STAMP_HEADER="$header" \
    -P "$source_dir/cmake/build_stamp.cmake"
  if ! grep -qxF "#define QVO_BUILD_TIME $commit_time" "$header"; then
    echo "FAIL: without SOURCE_DATE_EPOCH the stamp is not the last commit's time $commit_time:"
    cat "$header"
    fail=1
  fi
else
  echo "not a git checkout: the stamp without SOURCE_DATE_EPOCH is the configure time, unchecked"
fi
exit $fail
