#!/usr/bin/env bash
# A day's history restore that meets another device's edit, end to end against the
# standalone fake cloud on a fixed day (faketime, 10 March 2026, Shanghai time). The other
# device (sync_device) writes the day as "alpha", then "alpha / beta", then "alpha / beta /
# gamma", and the program takes in each, so its history holds all three. With the day's
# history open in the program, the other device adds "delta" and uploads; the program then
# restores the oldest version, "alpha", and the sync that follows takes in the other
# device's edit. The restore's removals stay removed and the other device's new line is
# kept, in the program and on the other device: both hold "alpha / delta". Screenshots of
# the history and of the merged card. Needs an X display and a session bus.
app_lines='route|sync|dialog|history|WARN|CRIT'
source "$(dirname "$0")/other_device_flow.sh"

# The other device, its clock at the given minute of the morning so each of its versions
# has a time of its own; its lines carry ids and times as its editor writes them.
other_device() {  # minute step...
  local minute=$1
  shift
  MORAVIN_SERVICE_BASE_URL=$base HOME=$other XDG_DOCUMENTS_DIR=$other/Documents LD_PRELOAD="$faketime_lib" \
    FAKETIME="@2026-03-10 08:$minute:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$device" "$other/Documents" mid-e2e "$cookie" "$@" >"$other/out" 2>"$other/err"
}
tsp=$(date -d '2026-03-10 08:50:00' +%s)
alpha="[id:0310085000001][tsp:$tsp]alpha"
beta="[id:0310085000002][tsp:$tsp]beta"
gamma="[id:0310085000003][tsp:$tsp]gamma"
delta="[id:0310085000004][tsp:$tsp]delta"
other_device 50 day 2026-03-10 "$alpha" sync || { echo "FAIL: the other device's first sync"; exit 1; }

start_program
await 'cloud sync button at' || stop
has_day() { [ -f "$box" ] && latest it_content | grep -q "$1"; }
eventually has_day 'alpha' || { click_place 'cloud sync button'; eventually has_day 'alpha'; } ||
  { die "the day never reached the program"; stop; }
eventually sync_ended || { die "the first sync never ended"; stop; }

# The two later versions, each pushed to the program and taken in.
push=1999999990
grow() {  # minute text expected
  other_device "$1" day 2026-03-10 "$2" sync || { die "the other device's version $3 did not go up"; stop; }
  push=$((push + 1))
  [ "$(ctl POST control/ws/send "{\"sync\":\"$push\"}")" = '{"sent":1}' ] || { die "no open socket to push to"; stop; }
  eventually has_day "$3" || { die "the version with $3 was not downloaded"; stop; }
}
grow 51 "$alpha"$'\n'"$beta" beta
grow 52 "$alpha"$'\n'"$beta"$'\n'"$gamma" gamma
eventually sync_ended || { die "the sync of the last version never ended"; stop; }

# Tuesday the 10th in the 1280 x 800 window: the third column of March's second week. Its
# card's history lists the versions newest first: "alpha" is the third.
tool() {
  grep -oE "day editor tool $1 at [0-9]+ [0-9]+ [0-9]+ [0-9]+" "$log" | tail -1 |
    awk '{ print $6 + int($8 / 2), $7 + int($9 / 2) }'
}
m=$(mark)
click 495 330
dialog_drawn "$m" position || stop
click $(tool editor-history)
logged_since "$m" 'history version 2 at' || { die "the history does not list three versions"; stop; }
shot restore_while_synced_history

# Meanwhile the other device adds a line to the version it holds and uploads it, unpushed:
# the program meets it in the sync its restore starts.
other_device 53 day 2026-03-10 "$alpha"$'\n'"$beta"$'\n'"$gamma"$'\n'"$delta" sync ||
  { die "the other device's new line did not go up"; stop; }

m=$(mark)
read -r _ _ _ _ x y < <(grep -o 'history version 2 at [0-9]* [0-9]*' "$log" | tail -1)
click "$x" "$y"
logged_since "$m" 'alert actions at' || { die "the restore asked nothing"; stop; }
dialog_drawn "$m" alert || stop
confirm
logged_since "$m" 'dialog [0-9]* closed: common' || { die "the history did not close after the restore"; stop; }
logged_since "$m" 'cloud sync button: syncing' || { click_place 'cloud sync button'; logged_since "$m" 'cloud sync button: syncing'; } ||
  { die "no sync after the restore"; stop; }
eventually sync_ended || { die "the sync after the restore never ended"; stop; }
eventually has_day 'delta' || { die "the other device's new line never reached the program"; stop; }
sleep 0.4   # a screenshot of the merged card: its text is not logged
shot restore_while_synced_merged

m=$(mark)
click 150 700   # outside the card: it closes and saves
logged_since "$m" 'dialog [0-9]* closed: position' || { die "the card did not close"; stop; }
m=$(mark)
click_place 'cloud sync button'
logged_since "$m" 'cloud sync button: syncing' || die "no sync after the card closed"
eventually sync_ended || die "the sync never ended"

# Both hold the restored line and the new one, and neither of the lines the restore removed.
content=$(latest it_content)
other_device 54 sync show || die "the other device did not sync"
theirs=$(grep '^day zqcal_mdays_20260310 ' "$other/out")
for held in "program:$content" "other device:$theirs"; do
  who=${held%%:*} text=${held#*:}
  for kept in alpha delta; do
    echo "$text" | grep -q "\]$kept" || die "the $who lost \"$kept\": $text"
  done
  for removed in beta gamma; do
    echo "$text" | grep -q "\]$removed" && die "the restore's removal of \"$removed\" was undone on the $who: $text"
  done
done

[ $fail -ne 0 ] && stop
echo "a restore meeting another device's edit ok"
exit 0
