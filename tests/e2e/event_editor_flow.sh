#!/usr/bin/env bash
# The event editors end to end, as a user would, on a fixed day (faketime, Tuesday
# 10 March 2026, Shanghai time) in the real program with a temporary HOME (one local day
# item, so the main window opens):
# - in the day card of a first-week Wednesday a typed line goes to the event editor
#   through the repeat tool: its title is the line, the weekly repeat is kept and saved;
#   the event is stored as a weekly rule and the later Wednesdays of the page show it;
# - in a later Thursday's card a line goes to the reminder editor, its repeat becomes daily
#   through the repeat menu (keys), the advance picker opens and closes, and the reminder
#   is stored with its rule and time;
# - a countdown opened on an empty line refuses to save with the toast and stays; with a
#   title and the Birthday kind it is stored as a yearly birthday;
# - the weekly event opened from a later Wednesday's card loses that occurrence, then
#   the future from the next week, then all of it, the grid following each time.
# Screenshots go to the given folder. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
# Each step needs the one before it: the first failure ends the run.
die() { say "FAIL: $*"; import -window root "$shots/event_editor_e2e_failed.png"; exit 1; }
source "$(dirname "$0")/flow_lib.sh"
make_home "$fixture"
data=$home/Documents/Moravin
export TZ=Asia/Shanghai
launch LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1

# The centre of a widget as last logged ("<what> at x y w h", window coordinates).
centre() { grep -E "$1 at " "$log" | tail -n1 | sed -E 's/.* at (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)$/\1 \2 \3 \4/' |
  awk '{ printf "%d %d", $1 + $3 / 2, $2 + $4 / 2 }'; }
clickOn() {  # what [how many placements to await first, default 1]
  await "$1 at " "${2:-1}"
  local c; c=$(centre "$1")
  [ -n "$c" ] || { die "no place for $1"; return 1; }
  # shellcheck disable=SC2086
  click $c
}
closed() { grep -cE "dialog [0-9]+ closed: $1" "$log"; }
# The texts of every event record written so far (the box appends each write; the rule keeps
# its lunar member as "LUNAR:FREQ").
texts() { tr -c '[:print:]' '\n' <"$data/event_table.box" | grep -v '^$'; }
written() {  # fixed text, what
  texts | grep -qF -- "$1" || die "$2: no record holds $1"
}
# How dark a cell of March 2026 is below its date (0 black .. 1 white): events darken it.
# Columns 0..6 from Sunday, rows 1..5; 1280 x 800 window, cells 174 x 138 from 62, 111.
cellMean() {  # column row
  import -window "$wid" -crop "150x60+$((72 + $1 * 174))+$((141 + ($2 - 1) * 138))" -colorspace gray \
    -format '%[fx:mean]' info:
}
cellX() { echo $((149 + $1 * 174)); }
cellY() { echo $((221 + ($1 - 1) * 138)); }
darker() {  # before after what
  awk -v b="$1" -v a="$2" 'BEGIN { exit !(a < b - 0.01) }' || die "$3 (mean $1 before, $2 now)"
}
same() {  # before after what
  awk -v b="$1" -v a="$2" 'BEGIN { d = a - b; exit !(d < 0.005 && d > -0.005) }' || die "$3 (mean $1 before, $2 now)"
}

await 'route /$'
sleep 0.5
wed2=$(cellMean 3 2); wed3=$(cellMean 3 3); wed4=$(cellMean 3 4); wed5=$(cellMean 3 5)
fri4=$(cellMean 5 4)
shot event_editor_e2e_grid_empty

# 1. Wednesday 4 March (first week): a line, the repeat tool, the event editor.
click "$(cellX 3)" "$(cellY 1)"
await 'dialog [0-9]+ opened: position'
sleep 0.3
xdotool type --delay 40 "swim"
clickOn 'day editor tool editor-event'
await 'event editor of kind 1 for  on 2026-03-04'
await 'dialog [0-9]+ opened: common'
await 'event editor save at '
shot event_editor_e2e_event
clickOn 'event editor save'
await 'dialog [0-9]+ closed: common'
click 150 760   # outside the day card
await 'dialog [0-9]+ closed: position'
shot event_editor_e2e_weekly
written swim "the event editor stored no event titled with the line"
written '{"RRULE":{"FREQ":"WEEKLY","LUNAR:FREQ":null,"BYWEEK":"WE"}}' "the event is not weekly on Wednesday"
grep -a -o '"it_content":"[^"]*' "$data/item_table.box" | grep -q swim &&
  die "the line stayed in the day: $(grep -a -o '"it_content":"[^"]*swim' "$data/item_table.box" | tail -n1)"
for w in 2:"$wed2" 3:"$wed3" 4:"$wed4" 5:"$wed5"; do
  darker "${w#*:}" "$(cellMean 3 "${w%%:*}")" "Wednesday of week ${w%%:*} shows no event"
done

# 2. Thursday 26 March (its daily repeat stays off the Wednesdays used below): a line,
#    the reminder tool, a daily repeat, the advance picker.
click "$(cellX 4)" "$(cellY 4)"
await 'dialog [0-9]+ opened: position' 2
sleep 0.3
xdotool type --delay 40 "call"
clickOn 'day editor tool editor-reminder'
await 'event editor of kind 2 for  on 2026-03-26'
clickOn 'event editor repeat'
await 'dialog [0-9]+ opened: menu'
xdotool key Down Return   # the second entry: daily
await 'dialog [0-9]+ closed: menu'
sleep 0.3
clickOn 'event editor advances'
await 'dialog [0-9]+ opened: position' 3
shot event_editor_e2e_advances
xdotool key Escape
await 'dialog [0-9]+ closed: position' 2
clickOn 'event editor save'
await 'dialog [0-9]+ closed: common' 2
click 150 760
await 'dialog [0-9]+ closed: position' 3
written call "the reminder editor stored nothing"
written '{"RRULE":{"FREQ":"DAILY","LUNAR:FREQ":null}}' "the reminder does not repeat daily"
written '{"h":9,"m":15,"list":[{"d":0,"h":9,"m":15}]}' "the reminder is not at 09:15"
darker "$fri4" "$(cellMean 5 4)" "the Friday after the daily reminder shows nothing"
shot event_editor_e2e_reminder

# 3. A countdown from an empty line: the empty title is refused, then a birthday.
click "$(cellX 1)" "$(cellY 4)"
await 'dialog [0-9]+ opened: position' 4
sleep 0.3
clickOn 'day editor tool editor-countdown'
await 'event editor of kind 3 for  on 2026-03-23'
clickOn 'event editor save'
await 'shown warn: Please input content'
sleep 0.3
[ "$(closed common)" -eq 2 ] || die "the countdown editor closed on an empty title"
clickOn 'event editor title'
xdotool type --delay 40 "mum"
clickOn 'event editor kind'
await 'dialog [0-9]+ opened: menu' 2
xdotool key Down Return   # Birthday
await 'dialog [0-9]+ closed: menu' 2
sleep 0.3
shot event_editor_e2e_countdown
clickOn 'event editor save'
await 'dialog [0-9]+ closed: common' 3
click 150 760
await 'dialog [0-9]+ closed: position' 4
written mum "the countdown editor stored nothing"
written '"COUNTDOWNTYPE":2' "the countdown is not a birthday"
written '{"RRULE":{"FREQ":"YEARLY","LUNAR:FREQ":null,"BYMONTHDAY":23,"BYMONTH":3}}' "the birthday does not repeat yearly"

# 4. The weekly event from Wednesday 18 March: that day only, then the future from
#    25 March, then all of it.
deleteFrom() {  # row of the Wednesday, entry of the delete menu (keys down), how many times
  local n=$3 seen
  seen=$(grep -c 'day event 1 at ' "$log")
  click "$(cellX 3)" "$(cellY "$1")"
  await 'dialog [0-9]+ opened: position' $((n + 4))
  clickOn 'day event 1' $((seen + 1))
  await 'dialog [0-9]+ opened: common' $((n + 3))
  clickOn 'event editor delete'
  await 'dialog [0-9]+ opened: menu' $((n + 2))
  local keys=()
  for _ in $(seq "$2"); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
  await 'dialog [0-9]+ closed: common' $((n + 3))
  sleep 0.3
  xdotool key Escape   # the day card, as a click outside
  await 'dialog [0-9]+ closed: position' $((n + 4))
  sleep 0.3
}
wedMarked4=$(cellMean 3 4)
deleteFrom 3 0 1
same "$wed3" "$(cellMean 3 3)" "18 March still shows the event after deleting that day"
same "$wedMarked4" "$(cellMean 3 4)" "25 March lost the event with 18 March"
written '"DELDATE":"20260318"' "deleting 18 March left no deleted date"
shot event_editor_e2e_deleted_one
deleteFrom 4 1 2
same "$wed4" "$(cellMean 3 4)" "25 March still shows the event after deleting the future"
darker "$wed2" "$(cellMean 3 2)" "11 March lost the event with the future"
written '"UNTIL":"20260325T235959"' "deleting the future did not end the rule"
shot event_editor_e2e_deleted_future
deleteFrom 2 2 3
same "$wed2" "$(cellMean 3 2)" "11 March still shows the event after deleting all"
shot event_editor_e2e_deleted_all

finish "event editor flow"
