#!/usr/bin/env bash
# Two devices of one account against the local service, on a fixed day (faketime, Tuesday
# 10 March 2026, Shanghai time); the first reaches the service through a relay that can
# lose an answer (answer_drop_relay.py). Tuesday holds "Bread" on both devices. The first
# device edits it to "Bread rye": its upload reaches the service, which stores it, while
# the answer is held in the relay; meanwhile the line is edited again to "Bread rye
# sliced", and then the answer is dropped. The next sync must not take the service's copy,
# the device's own upload, for another device's edit: the service and both devices hold
# the one line "Bread rye sliced", neither "Bread rye" beside it.
# Then Wednesday: "Bread" edited to "Bread rye" is stored, its answer held; the second
# device adds "Milk" below it; the first edits its line again to "Bread rye sliced"; the
# answer is dropped, and so is the answer to the first device's next question about that
# upload (it waits, neither merging nor sending the day). Once its question is answered,
# the service and both devices hold "Bread rye sliced" and "Milk", each once. Screenshots
# go to the given folder. Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
show_device=$5   # prints the records of a documents folder (tests/sync_device ... show)
program=$runlocal
failed_shot=lost_answer_failed
app_lines='route|sync|ws|WARN|CRIT|http'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"
day=zqcal_mdays_20260310
column=2  # the day's column on the month page (row 2)

service_holds() { only_lines "$(service_day)" "$@"; }  # line...
report() {  # what each holds, for a failure
  day_report
  echo "--- relay"; cat "$relay_log"
}
# The first line, whether or not the other device's line below it arrived before the edit.
edit_line() {  # text: typed at the end of the day's first line on the current device, the card closed
  open_day "$column" 2
  xdotool key --delay 40 ctrl+Home End
  xdotool type --delay 40 "$1"
  close_day
}
relayed() { [ "$(grep -cx "$1" "$relay_log")" -ge "${2:-1}" ]; }  # line [times]

# The second device registers and signs in straight to the service.
register b lost_answer
sign_in b
served 'notification socket opened'
keep b
mid=$(account_mid)
[ -n "$mid" ] || die "no account in the service"

# The first device reaches it through the relay.
relay_log=$work/relay.log
python3 "$(dirname "$0")/answer_drop_relay.py" "$work/relay_port" "$port" 'POST /api/data/v1/upload ' \
  'POST /api/sync/v1/receipts ' 'POST /api/data/v2/download ' >"$relay_log" 2>&1 &
relay_pid=$!
pids+=("$relay_pid")
eventually test -s "$work/relay_port" || die "the relay did not start"
program=$build/bin/moravin
export MORAVIN_SERVICE_BASE_URL="http://127.0.0.1:$(cat "$work/relay_port")/"
device a
unset MORAVIN_SERVICE_BASE_URL
sign_in a
served 'notification socket opened' 2
keep a
xdotool windowmove --sync "$a_wid" 0 0 windowmove --sync "$b_wid" 320 400

use a
open_day 2 2
xdotool type --delay 40 "Bread"
close_day
eventually settled_with "Bread" || { report; die "the first line never reached both devices"; }

# The edit's upload is stored, its answer held; the line is edited again meanwhile.
kill -USR1 "$relay_pid"
m=$(mark)
edit_line " rye"
eventually relayed 'answer held' || { report; die "the upload never reached the relay"; }
eventually service_holds "Bread rye" || { report; die "the service did not store the upload"; }
edit_line " sliced"
eventually holds item_table "Bread rye sliced" || die "the second edit was not stored"
kill -USR2 "$relay_pid"
eventually relayed 'answer dropped' || die "the relay did not drop the answer"
logged_since "$m" 'api/data/v1/upload Failed' || die "the program heard the answer after all"

# Nothing pressed: the next sync of the first device and the second device's download.
wait_limit_s=60 eventually settled_with "Bread rye sliced" || { report; die "a line doubled or was lost"; }
echo "the line stands once, as last typed, on both devices and in the service"
shot lost_answer_after

# Wednesday. The upload of "Bread rye" is stored, its answer held.
day=zqcal_mdays_20260311 column=3
use a
edit_line "Bread"
eventually settled_with "Bread" || { report; die "Wednesday's line never reached both devices"; }
kill -USR1 "$relay_pid"
edit_line " rye"
eventually relayed 'answer held' 2 || { report; die "the upload never reached the relay"; }
eventually service_holds "Bread rye" || { report; die "the service did not store the upload"; }
# The first device's next question about it, or the look-up of its versions, is caught too.
# On a busy machine the program's own time-out may end a held answer before the relay
# drops it: to the program that is the same lost answer, so the day may wait from then on.
asked=$(mark)
kill -USR1 "$relay_pid"
# The second device adds a line below the stored one; the first edits its line again.
use b
eventually only_lines "$(device_day b)" "Bread rye" || { report; die "the second device did not fetch the upload"; }
open_day "$column" 2
xdotool key --delay 40 ctrl+End Return
xdotool type --delay 40 "Milk"
close_day
eventually service_holds "Bread rye" "Milk" || { report; die "the second device's line did not reach the service"; }
use a
edit_line " sliced"
eventually holds item_table "Bread rye sliced" || die "the edit again was not stored"
# The upload's answer is dropped, then the answer to the question that follows.
kill -USR2 "$relay_pid"
eventually relayed 'answer held' 3 || { report; die "the first device asked nothing after the lost answer"; }
kill -USR2 "$relay_pid"
eventually relayed 'answer dropped' 3 || { report; die "the relay did not drop the answers"; }
logged_since "$asked" "the upload [0-9a-f]{32} of $day-0 waits" || { report; die "the day did not wait for the word on its upload"; }
wait_limit_s=60 eventually settled_with "Bread rye sliced" "Milk" || { report; die "a line doubled or was lost"; }
echo "both lines stand once on both devices and in the service"
shot lost_answer_asked_after
echo "lost answer flow ok"
