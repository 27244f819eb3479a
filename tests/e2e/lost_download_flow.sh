#!/usr/bin/env bash
# Two devices of one account against the local service, on a fixed day (faketime, Tuesday
# 10 March 2026, Shanghai time); the first reaches the service through relays that can
# lose an answer (answer_drop_relay.py), and has nothing to upload. Each round the second
# device adds a line to Tuesday; the service's notice makes the first device sync, and
# the answer to its day download (rounds 1 and 2) or to its day index (round 3) is
# dropped. Nothing is pressed: the line must reach the first device on its own, after
# the pause that follows the failed run, and each line stands once everywhere. The time
# from the lost answer to the line on the first device is printed. Screenshots go to the
# given folder. Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
show_device=$5   # prints the records of a documents folder (tests/sync_device ... show)
program=$runlocal
failed_shot=lost_download_failed
app_lines='route|sync|ws|WARN|CRIT|http'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"
day=zqcal_mdays_20260310
column=2  # the day's column on the month page (row 2)

report() {  # what each holds, for a failure
  day_report
  echo "--- relays"; cat "$work/download.log" "$work/index.log"
}
relayed() { [ "$(grep -cx "$2" "$work/$1.log")" -ge "${3:-1}" ]; }  # relay line [times]
add_line() {  # text: typed as a new last line of the day on the current device, the card closed
  open_day "$column" 2
  xdotool key --delay 40 ctrl+End Return
  xdotool type --delay 40 "$1"
  close_day
}

# The second device registers and signs in straight to the service.
register b lost_download
sign_in b
served 'notification socket opened'
keep b
mid=$(account_mid)
[ -n "$mid" ] || die "no account in the service"

# The first device reaches it through two relays in a row: the first can lose a day
# download's answer, the second a day index's (each catches the next request of its kind
# once armed).
relay() {  # name request: started, its port in $work/NAME_port, its output in $work/NAME.log
  python3 "$(dirname "$0")/answer_drop_relay.py" "$work/$1_port" "$3" "$2" >"$work/$1.log" 2>&1 &
  pids+=("$!")
  eval "${1}_pid=\$!"
  eventually test -s "$work/$1_port" || die "the relay $1 did not start"
}
relay index 'POST /api/sync/v2/index/data ' "$port"
relay download 'POST /api/data/v2/download ' "$(cat "$work/index_port")"
program=$build/bin/moravin
export MORAVIN_SERVICE_BASE_URL="http://127.0.0.1:$(cat "$work/download_port")/"
device a
unset MORAVIN_SERVICE_BASE_URL
sign_in a
served 'notification socket opened' 2
keep a
xdotool windowmove --sync "$a_wid" 0 0 windowmove --sync "$b_wid" 320 400

use b
open_day "$column" 2
xdotool type --delay 40 "Bread"
close_day
lines=("Bread")
eventually settled_with "${lines[@]}" || { report; die "the first line never reached both devices"; }

for round in 1 2 3; do
  if [ "$round" -lt 3 ]; then lose=download times=$round; else lose=index times=1; fi
  line="Milk $round"
  eval "kill -USR1 \$${lose}_pid"
  a_mark=$(wc -l <"$a_log")
  use b
  add_line "$line"
  lines+=("$line")
  eventually relayed "$lose" 'answer held' "$times" || { report; die "round $round: the first device did not sync"; }
  eval "kill -USR2 \$${lose}_pid"
  eventually relayed "$lose" 'answer dropped' "$times" || { report; die "round $round: the relay did not drop the answer"; }
  lost=$SECONDS
  log=$a_log logged_since "$a_mark" '(api/data/v2/download|queryIndex) Failed' ||
    { report; die "round $round: the first device heard the answer after all"; }
  # Nothing pressed.
  eventually settled_with "${lines[@]}" || { report; die "round $round: the line did not reach the first device"; }
  echo "round $round ($lose lost): the line reached the first device $((SECONDS - lost)) s after the lost answer"
done
use a
shot lost_download_after
echo "lost download flow ok"
