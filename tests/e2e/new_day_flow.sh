#!/usr/bin/env bash
# The program left open on the home tab across midnight into a new month, on a faked wall
# clock that runs at its own pace (faketime, TZ, LANG): its day clock wakes at midnight with
# nobody touching the window, the grid's today and the month title move to the new day, and
# the window then looks as that of a program started afresh on the new day (screenshots of
# both, compared). Screenshots go to <shots>/new_day. Needs an X display.
set -uo pipefail
program=$1
shots=$2/new_day
fixture=$3
faketime_lib=$4
click_pause=0 shot_pause=0
# Started 40 s before midnight, so that a start slowed by a busy machine still shows the
# old day; the limit lies above the program's own sleep until just after midnight.
wait_limit_s=70
source "$(dirname "$0")/flow_lib.sh"
[ -r "$faketime_lib" ] || { say "FAIL: libfaketime missing (scripts/install-deps)"; exit 1; }
export TZ=Asia/Shanghai

start_at() {  # faked start time
  make_home "$fixture"
  start_app 'home title ' LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 ||
    exit 1
}
# A resize makes the window draw itself whole at the new size and log it: the screenshot
# shows what the program holds now.
shot_at() {  # name width height
  resize "$2" "$3" || return 1
  import -window "$wid" "$shots/$1.png"
}
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }

start_at "2027-01-31 23:59:20"
grep -q 'home title Jan 2027$' "$log" || die "the title does not show January 2027"
grep -q 'home grid today 2027-01-31$' "$log" || die "the grid's today is not 31 January"
shot_at new_day_before 1180 880
from=$(mark)
logged_since "$from" 'clock: new local day 2027-02-01$' || die "no new day was told at midnight"
logged_since "$from" 'home grid today 2027-02-01$' || die "the grid's today stayed on 31 January"
logged_since "$from" 'home title Feb 2027$' || die "the title stayed on January"
logged_since "$from" 'home grid offset 0$' || die "the grid did not go to the new today's page"
shot_at new_day_left_open 1200 900
stop

start_at "2027-02-01 00:01:40"
grep -q 'home title Feb 2027$' "$log" || die "a fresh start does not show February 2027"
shot_at new_day_fresh 1200 900
stop
differ=$(compare -metric AE "$shots/new_day_left_open.png" "$shots/new_day_fresh.png" null: 2>&1)
[ "$differ" = 0 ] || die "the window left open differs from a fresh start in $differ pixels"

[ "$fail" = 0 ] && say "PASS: new day"
exit "$fail"
