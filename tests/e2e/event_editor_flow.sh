#!/usr/bin/env bash
# The event editors end to end, as a user would, on a fixed day (faketime, Tuesday
# 10 March 2026, Shanghai time) in the real program with a temporary HOME (one local day
# item, so the main window opens):
# - in the day card of a first-week Wednesday a typed line goes to the event editor
#   through the repeat tool: its title is the line, the weekly repeat is kept and saved;
#   the event is stored as a weekly rule and the later Wednesdays of the page show it;
# - in a later Thursday's card a line goes to the reminder editor, its repeat becomes daily
#   through the repeat menu (keys), an end date before the start (today, as the end's date
#   flyout starts) is refused with the toast and set to the start, the advance picker opens
#   and closes, and the reminder is stored with its rule, end and time;
# - a countdown opened on an empty line refuses to save with the toast and stays; with a
#   title and the Birthday kind it is stored as a yearly birthday;
# - the weekly event opened from a later Wednesday's card loses that occurrence, then
#   the future from the next week, then all of it, the grid following each time.
# All of it in English light; the editors, their menus and the toasts again in Chinese,
# light and dark, where the weekly event is then deleted at once. Toast texts come from the
# translation tables. Screenshots go to the given folder. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
tables=$(dirname "$0")/../../app/res/language/tables
# Each step needs the one before it: the first failure ends the run.
die() { say "FAIL: $*"; import -window root "$shots/event_editor_e2e_failed.png"; exit 1; }
source "$(dirname "$0")/flow_lib.sh"
export TZ=Asia/Shanghai

clickOn() {  # what [how many placements to await first, default 1]
  await "$1 at " "${2:-1}"
  click_place "$1"
}
closed() { grep -cE "dialog [0-9]+ closed: $1" "$log"; }
# Waits for the warning toast of a translation key, its text taken from the run's language table.
awaitToast() {  # key
  local text
  text=$(python3 -I -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$tables/$lang.json" "$1") &&
    [ -n "$text" ] || die "no text for $1 in $tables/$lang.json"
  await "shown warn: $(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$text")\$"
}
# The texts of every event record written so far (the box appends each write; the rule keeps
# its lunar member as "LUNAR:FREQ").
texts() { tr -c '[:print:]' '\n' <"$data/event_table.box" | grep -v '^$'; }
written() {  # fixed text, what
  texts | grep -qF -- "$1" || die "$2: no record holds $1"
}
# How bright a cell of March 2026 is below its date (0 black .. 1 white): an event changes
# it (darker on the light theme, lighter on the dark one).
# Columns 0..6 from Sunday, rows 1..5; 1280 x 800 window, cells 174 x 138 from 62, 111.
cellMean() {  # column row
  import -window "$wid" -crop "150x60+$((72 + $1 * 174))+$((141 + ($2 - 1) * 138))" -colorspace gray \
    -format '%[fx:mean]' info:
}
cellX() { echo $((149 + $1 * 174)); }
cellY() { echo $((221 + ($1 - 1) * 138)); }
changed() {  # before after what
  awk -v b="$1" -v a="$2" 'BEGIN { d = a - b; exit !(d > 0.01 || d < -0.01) }' || die "$3 (mean $1 before, $2 now)"
}
same() {  # before after what
  awk -v b="$1" -v a="$2" 'BEGIN { d = a - b; exit !(d < 0.005 && d > -0.005) }' || die "$3 (mean $1 before, $2 now)"
}

# A fresh HOME in the given language and theme, the program started on it.
start() {  # language theme
  lang=$1 theme=$2 tag=${1}_$2
  make_home "$fixture"
  data=$home/Documents/Moravin
  # Weeks from Sunday in every language, so the grid has the same cells.
  printf '{"current_language":"%s","theme_mode":"%s","calendar_start_day_of_week":7}' "$lang" "$theme" \
    >"$data/MoravinStorage.gs"
  chmod 600 "$data/MoravinStorage.gs"
  launch LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1
  await 'route /$'
  sleep 0.5
  wed2=$(cellMean 3 2); wed3=$(cellMean 3 3); wed4=$(cellMean 3 4); wed5=$(cellMean 3 5)
  fri4=$(cellMean 5 4)
  shot "event_editor_e2e_grid_empty_$tag"
}
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "critical messages in the log ($tag)"
}

# 1. Wednesday 4 March (first week): a line, the repeat tool, the event editor.
weekly() {
  click "$(cellX 3)" "$(cellY 1)"
  await 'dialog [0-9]+ opened: position'
  sleep 0.3
  xdotool type --delay 40 "swim"
  clickOn 'day editor tool editor-event'
  await 'event editor of kind 1 for  on 2026-03-04'
  await 'dialog [0-9]+ opened: common'
  await 'event editor save at '
  shot "event_editor_e2e_event_$tag"
  clickOn 'event editor save'
  await 'dialog [0-9]+ closed: common'
  click 150 760   # outside the day card
  await 'dialog [0-9]+ closed: position'
  shot "event_editor_e2e_weekly_$tag"
  written swim "the event editor stored no event titled with the line"
  written '{"RRULE":{"FREQ":"WEEKLY","LUNAR:FREQ":null,"BYWEEK":"WE"}}' "the event is not weekly on Wednesday"
  grep -a -o '"it_content":"[^"]*' "$data/item_table.box" | grep -q swim &&
    die "the line stayed in the day: $(grep -a -o '"it_content":"[^"]*swim' "$data/item_table.box" | tail -n1)"
  for w in 2:"$wed2" 3:"$wed3" 4:"$wed4" 5:"$wed5"; do
    changed "${w#*:}" "$(cellMean 3 "${w%%:*}")" "Wednesday of week ${w%%:*} shows no event"
  done
}

# 2. Thursday 26 March (its daily repeat stays off the Wednesdays used below): a line,
#    the reminder tool, a daily repeat, an end before the start, the advance picker.
reminder() {
  click "$(cellX 4)" "$(cellY 4)"
  await 'dialog [0-9]+ opened: position' 2
  sleep 0.3
  xdotool type --delay 40 "call"
  clickOn 'day editor tool editor-reminder'
  await 'event editor of kind 2 for  on 2026-03-26'
  clickOn 'event editor repeat'
  await 'dialog [0-9]+ opened: menu'
  shot "event_editor_e2e_repeat_menu_$tag"
  xdotool key Down Return   # the second entry: daily
  await 'dialog [0-9]+ closed: menu'
  sleep 0.3
  # The end's flyout starts at today, 10 March: confirming it sets an end before the start.
  local flyouts; flyouts=$(grep -c 'picker confirm at ' "$log")
  clickOn 'event editor end date'
  await 'picker confirm at ' $((flyouts + 1))
  sleep 0.3
  shot "event_editor_e2e_end_flyout_$tag"
  clickOn 'picker confirm' $((flyouts + 1))
  awaitToast notifyEndDateError
  shot "event_editor_e2e_end_repaired_$tag"
  clickOn 'event editor advances'
  await 'dialog [0-9]+ opened: position' 3
  shot "event_editor_e2e_advances_$tag"
  xdotool key Escape
  await 'dialog [0-9]+ closed: position' 2
  clickOn 'event editor save'
  await 'dialog [0-9]+ closed: common' 2
  click 150 760
  await 'dialog [0-9]+ closed: position' 3
  written call "the reminder editor stored nothing"
  # The end moved to the start's day: the reminder rings on 26 March only.
  written '{"RRULE":{"FREQ":"DAILY","LUNAR:FREQ":null,"UNTIL":"20260326T235959"}}' \
    "the reminder is not daily until its start day"
  written '{"h":9,"m":15,"list":[{"d":0,"h":9,"m":15}]}' "the reminder is not at 09:15"
  same "$fri4" "$(cellMean 5 4)" "the Friday after the reminder's end shows it"
  shot "event_editor_e2e_reminder_$tag"
}

# 3. A countdown from an empty line: the empty title is refused, then a birthday.
countdown() {
  click "$(cellX 1)" "$(cellY 4)"
  await 'dialog [0-9]+ opened: position' 4
  sleep 0.3
  clickOn 'day editor tool editor-countdown'
  await 'event editor of kind 3 for  on 2026-03-23'
  clickOn 'event editor save'
  awaitToast notifyHint
  shot "event_editor_e2e_countdown_empty_$tag"
  [ "$(closed common)" -eq 2 ] || die "the countdown editor closed on an empty title"
  clickOn 'event editor title'
  xdotool type --delay 40 "mum"
  clickOn 'event editor kind'
  await 'dialog [0-9]+ opened: menu' 2
  shot "event_editor_e2e_kind_menu_$tag"
  xdotool key Down Return   # Birthday
  await 'dialog [0-9]+ closed: menu' 2
  sleep 0.3
  shot "event_editor_e2e_countdown_$tag"
  clickOn 'event editor save'
  await 'dialog [0-9]+ closed: common' 3
  click 150 760
  await 'dialog [0-9]+ closed: position' 4
  written mum "the countdown editor stored nothing"
  written '"COUNTDOWNTYPE":2' "the countdown is not a birthday"
  written '{"RRULE":{"FREQ":"YEARLY","LUNAR:FREQ":null,"BYMONTHDAY":23,"BYMONTH":3}}' "the birthday does not repeat yearly"
}

# 4. The weekly event from a later Wednesday's card, deleted through the delete menu.
deleteFrom() {  # row of the Wednesday, entry of the delete menu (keys down), how many times
  local n=$3 seen
  seen=$(grep -c 'day event 1 at ' "$log")
  click "$(cellX 3)" "$(cellY "$1")"
  await 'dialog [0-9]+ opened: position' $((n + 4))
  clickOn 'day event 1' $((seen + 1))
  await 'dialog [0-9]+ opened: common' $((n + 3))
  clickOn 'event editor delete'
  await 'dialog [0-9]+ opened: menu' $((n + 2))
  [ "$n" -eq 1 ] && shot "event_editor_e2e_delete_menu_$tag"
  local keys=()
  for _ in $(seq "$2"); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
  await 'dialog [0-9]+ closed: common' $((n + 3))
  sleep 0.3
  xdotool key Escape   # the day card, as a click outside
  await 'dialog [0-9]+ closed: position' $((n + 4))
  sleep 0.3
}

start en light
weekly
reminder
countdown
# That day only (18 March), then the future from 25 March, then all of it.
wedMarked4=$(cellMean 3 4)
deleteFrom 3 0 1
same "$wed3" "$(cellMean 3 3)" "18 March still shows the event after deleting that day"
same "$wedMarked4" "$(cellMean 3 4)" "25 March lost the event with 18 March"
written '"DELDATE":"20260318"' "deleting 18 March left no deleted date"
shot event_editor_e2e_deleted_one_en_light
deleteFrom 4 1 2
same "$wed4" "$(cellMean 3 4)" "25 March still shows the event after deleting the future"
changed "$wed2" "$(cellMean 3 2)" "11 March lost the event with the future"
written '"UNTIL":"20260325T235959"' "deleting the future did not end the rule"
shot event_editor_e2e_deleted_future_en_light
deleteFrom 2 2 3
same "$wed2" "$(cellMean 3 2)" "11 March still shows the event after deleting all"
shot event_editor_e2e_deleted_all_en_light
stop

for theme in light dark; do
  start zh_CN "$theme"
  weekly
  reminder
  countdown
  deleteFrom 2 2 1
  same "$wed2" "$(cellMean 3 2)" "11 March still shows the event after deleting all ($tag)"
  same "$wed5" "$(cellMean 3 5)" "1 April still shows the event after deleting all ($tag)"
  shot "event_editor_e2e_deleted_all_$tag"
  stop
done

finish "event editor flow"
