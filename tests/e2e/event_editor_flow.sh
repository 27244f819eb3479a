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
# The fifth argument runs one part alone (en, zh_light or zh_dark), so the three can run
# side by side; without it all three run in turn.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
part=${5:-all}
case $part in all | en | zh_light | zh_dark) ;; *) echo "unknown part: $part" >&2; exit 2 ;; esac
runs() { [ "$part" = all ] || [ "$part" = "$1" ]; }
tables=$(dirname "$0")/../../app/res/language/tables
# Each step needs the one before it: the first failure ends the run.
die() { say "FAIL: $*"; import -window root "$shots/event_editor_e2e_failed_$part.png"; exit 1; }
# Every click and screenshot waits for what it needs (a settled route, a drawn or shown
# layer, a log line, a polled pixel) instead of a fixed pause.
click_pause=0 shot_pause=0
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
# Whether a cell (column row) now differs from / matches its brightness `before`; the value
# read stays in `seen`.
differs() {  # before column row
  seen=$(cellMean "$2" "$3")
  awk -v b="$1" -v a="$seen" 'BEGIN { d = a - b; exit !(d > 0.01 || d < -0.01) }'
}
alike() {  # before column row
  seen=$(cellMean "$2" "$3")
  awk -v b="$1" -v a="$seen" 'BEGIN { d = a - b; exit !(d < 0.005 && d > -0.005) }'
}
# The grid is drawn again a frame or more after a save: a cell that the save changes is
# polled until it shows the change ...
changed() {  # before column row what
  eventually differs "$1" "$2" "$3" || die "$4 (mean $1 before, $seen now)"
}
same() {  # before column row what
  eventually alike "$1" "$2" "$3" || die "$4 (mean $1 before, $seen now)"
}
# ... and one it must leave as it was is read once, after such a polled one.
still_changed() {  # before column row what
  differs "$1" "$2" "$3" || die "$4 (mean $1 before, $seen now)"
}
still_same() {  # before column row what
  alike "$1" "$2" "$3" || die "$4 (mean $1 before, $seen now)"
}
# Clicks a cell and waits for the day card drawn on it.
open_day() {  # column row
  local m
  m=$(mark)
  click "$(cellX "$1")" "$(cellY "$2")"
  dialog_drawn "$m" position
}
# Clicks the logged place of `what` and waits for the editor (a common layer) drawn.
open_editor() {  # what [how many placements to await first]
  local m
  m=$(mark)
  clickOn "$@"
  dialog_drawn "$m" common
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
  launch_on_fixed_day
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
  open_day 3 1
  xdotool type --delay 40 "swim"
  open_editor 'day editor tool editor-event'
  await 'event editor of kind 1 for  on 2026-03-04'
  shot "event_editor_e2e_event_$tag"
  clickOn 'event editor save'
  await 'dialog [0-9]+ closed: common'
  click 150 760   # outside the day card
  await 'dialog [0-9]+ gone: position'
  shot "event_editor_e2e_weekly_$tag"
  written swim "the event editor stored no event titled with the line"
  written '{"RRULE":{"FREQ":"WEEKLY","LUNAR:FREQ":null,"BYWEEK":"WE"}}' "the event is not weekly on Wednesday"
  grep -a -o '"it_content":"[^"]*' "$data/item_table.box" | grep -q swim &&
    die "the line stayed in the day: $(grep -a -o '"it_content":"[^"]*swim' "$data/item_table.box" | tail -n1)"
  for w in 2:"$wed2" 3:"$wed3" 4:"$wed4" 5:"$wed5"; do
    changed "${w#*:}" 3 "${w%%:*}" "Wednesday of week ${w%%:*} shows no event"
  done
}

# 2. Thursday 26 March (its daily repeat stays off the Wednesdays used below): a line,
#    the reminder tool, a daily repeat, an end before the start, the advance picker.
reminder() {
  open_day 4 4
  xdotool type --delay 40 "call"
  open_editor 'day editor tool editor-reminder'
  await 'event editor of kind 2 for  on 2026-03-26'
  local m
  m=$(mark)
  clickOn 'event editor repeat'
  dialog_drawn "$m" menu
  shot "event_editor_e2e_repeat_menu_$tag"
  m=$(mark)
  xdotool key Down Return   # the second entry: daily
  await 'dialog [0-9]+ closed: menu'
  # The end date's row is laid out again for the daily repeat.
  logged_since "$m" 'event editor end date at ' || die "the end date was not laid out for the daily repeat"
  # The end's flyout starts at today, 10 March: confirming it sets an end before the start.
  m=$(mark)
  clickOn 'event editor end date'
  logged_since "$m" 'dialog [0-9]+ shown: flyout$' || die "the end date's flyout never showed"
  shot "event_editor_e2e_end_flyout_$tag"
  m=$(mark)
  click_place 'picker confirm'
  awaitToast notifyEndDateError
  # The flyout goes a loop turn after its confirm: the next click would reach it before.
  dialog_closed "$m" flyout
  shot "event_editor_e2e_end_repaired_$tag"
  m=$(mark)
  clickOn 'event editor advances'
  dialog_drawn "$m" position
  shot "event_editor_e2e_advances_$tag"
  xdotool key Escape
  await 'dialog [0-9]+ closed: position' 2
  clickOn 'event editor save'
  await 'dialog [0-9]+ closed: common' 2
  click 150 760
  await 'dialog [0-9]+ gone: position' 3
  written call "the reminder editor stored nothing"
  # The end moved to the start's day: the reminder rings on 26 March only.
  written '{"RRULE":{"FREQ":"DAILY","LUNAR:FREQ":null,"UNTIL":"20260326T235959"}}' \
    "the reminder is not daily until its start day"
  written '{"h":9,"m":15,"list":[{"d":0,"h":9,"m":15}]}' "the reminder is not at 09:15"
  still_same "$fri4" 5 4 "the Friday after the reminder's end shows it"
  shot "event_editor_e2e_reminder_$tag"
}

# 3. A countdown from an empty line: the empty title is refused, then a birthday.
countdown() {
  open_day 1 4
  open_editor 'day editor tool editor-countdown'
  await 'event editor of kind 3 for  on 2026-03-23'
  clickOn 'event editor save'
  awaitToast notifyHint
  shot "event_editor_e2e_countdown_empty_$tag"
  [ "$(closed common)" -eq 2 ] || die "the countdown editor closed on an empty title"
  clickOn 'event editor title'
  xdotool type --delay 40 "mum"
  local m
  m=$(mark)
  clickOn 'event editor kind'
  dialog_drawn "$m" menu
  shot "event_editor_e2e_kind_menu_$tag"
  m=$(mark)
  xdotool key Return   # Birthday: the kind in force, where the keyboard starts
  await 'dialog [0-9]+ closed: menu' 2
  logged_since "$m" 'event editor repeat at ' || die "the countdown editor was not laid out again for its kind"
  shot "event_editor_e2e_countdown_$tag"
  clickOn 'event editor save'
  await 'dialog [0-9]+ closed: common' 3
  click 150 760
  await 'dialog [0-9]+ gone: position' 4
  written mum "the countdown editor stored nothing"
  written '"COUNTDOWNTYPE":2' "the countdown is not a birthday"
  written '{"RRULE":{"FREQ":"YEARLY","LUNAR:FREQ":null,"BYMONTHDAY":23,"BYMONTH":3}}' "the birthday does not repeat yearly"
}

# 4. The weekly event from a later Wednesday's card, deleted through the delete menu.
deleteFrom() {  # row of the Wednesday, entry of the delete menu (keys down), how many times
  local n=$3 seen m
  seen=$(grep -c 'day event 1 at ' "$log")
  open_day 3 "$1"
  open_editor 'day event 1' $((seen + 1))
  m=$(mark)
  clickOn 'event editor delete'
  dialog_drawn "$m" menu
  [ "$n" -eq 1 ] && shot "event_editor_e2e_delete_menu_$tag"
  local keys=()
  for _ in $(seq "$2"); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
  await 'dialog [0-9]+ closed: common' $((n + 3))
  xdotool key Escape   # the day card, as a click outside
  await 'dialog [0-9]+ gone: position' $((n + 4))
}

if runs en; then
start en light
weekly
reminder
countdown
# That day only (18 March), then the future from 25 March, then all of it.
wedMarked4=$(cellMean 3 4)
deleteFrom 3 0 1
same "$wed3" 3 3 "18 March still shows the event after deleting that day"
still_same "$wedMarked4" 3 4 "25 March lost the event with 18 March"
written '"DELDATE":"20260318"' "deleting 18 March left no deleted date"
shot event_editor_e2e_deleted_one_en_light
deleteFrom 4 1 2
same "$wed4" 3 4 "25 March still shows the event after deleting the future"
still_changed "$wed2" 3 2 "11 March lost the event with the future"
written '"UNTIL":"20260325T235959"' "deleting the future did not end the rule"
shot event_editor_e2e_deleted_future_en_light
deleteFrom 2 2 3
same "$wed2" 3 2 "11 March still shows the event after deleting all"
shot event_editor_e2e_deleted_all_en_light
stop
fi

for theme in light dark; do
  runs "zh_$theme" || continue
  start zh_CN "$theme"
  weekly
  reminder
  countdown
  deleteFrom 2 2 1
  same "$wed2" 3 2 "11 March still shows the event after deleting all ($tag)"
  same "$wed5" 3 5 "1 April still shows the event after deleting all ($tag)"
  shot "event_editor_e2e_deleted_all_$tag"
  stop
done

finish "event editor flow"
