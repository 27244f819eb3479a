#!/usr/bin/env bash
# The main window by keys alone (Tab, Enter, Escape, arrows and Page keys), in the real
# program with a temporary HOME (one local day item, so the main window opens), on a fixed
# day (faketime, Tuesday 10 March 2026, Shanghai time):
# - Tab reaches the home menu, Enter opens it on its first entry and Enter again opens
#   search; the typed query lands in the query field, Page Down scrolls, Escape closes
#   the card and the keyboard is back on the menu button;
# - the title's month picker opens by Enter, Down steps its first column, Enter confirms
#   and the title follows; Page Down and Page Up turn the grid's pages;
# - the menu's calendar settings (its last entry, Up from the first) open by Enter, Escape
#   closes them;
# - the cloud button (no account) opens the sign-in page over the calendar, Tab reaches
#   its back control and its fields, and Escape returns to the calendar;
# - Tab reaches the grid, Home brings it to today, Right moves its day to Wednesday, Enter opens that day's
#   card, a typed line is stored when Escape closes it; Enter opens the card again, Tab
#   reaches its reminder tool and Enter opens the reminder editor on the line; Tab walks to
#   its start date, time, repeat and advance pickers, each opened by Enter, set by the
#   arrows (and space for an advance) and taken by Enter; Enter on its save button stores
#   the reminder as picked.
# Every key is sent once the program logged the answer to the one before it; a walk by Tab
# sends its next Tab only once the program logged that it handled the one before (a press
# may log several focus moves, and the program moves the focus on its own too: a focus
# line is no sign that the last key was handled). Screenshots go to the given folder.
# Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
# Each step needs the one before it: the first failure ends the run.
die() { say "FAIL: $*"; import -window root "$shots/keyboard_walk_failed.png"; grep -E 'focus|dialog|navigator|home|search|WARN|CRIT' "$log" | tail -n 40; exit 1; }
click_pause=0 shot_pause=0
source "$(dirname "$0")/flow_lib.sh"
export TZ=Asia/Shanghai

focus_lines='(window|dialog [0-9]+) focus: '
# The last logged keyboard focus.
focused() { grep -E "$focus_lines" "$log" | tail -n1 | sed -E "s/.*$focus_lines//"; }
key() { xdotool key --window "$wid" "$@"; }
# One line per key press, logged once the program handled it.
key_done='window key done: '
# Sends one key and waits until the program handled it.
press() {  # key
  local n
  n=$(grep -cE "$key_done" "$log")
  key "$1"
  eventually logged_times "$key_done" $((n + 1)) || die "the program never handled $1 (on $(focused))"
}
# Presses Tab (or `how`) until the keyboard is on `name`, each press once the one before it
# was handled.
walk_to() {  # name [key]
  for _ in $(seq 60); do
    [ "$(focused)" = "$1" ] && return 0
    press "${2:-Tab}"
  done
  die "${2:-Tab} never reached $1 (last: $(focused))"
}
# Waits for the keyboard on `name`.
focus_is() { [ "$(focused)" = "$1" ]; }
lands_on() { eventually focus_is "$1" || die "the keyboard is on '$(focused)', not on $1"; }

make_home "$fixture"
data=$home/Documents/Moravin
printf '{"current_language":"en","theme_mode":"light","calendar_start_day_of_week":7}' >"$data/MoravinStorage.gs"
chmod 600 "$data/MoravinStorage.gs"
launch_on_fixed_day
await 'home title '
# The desktop gives the window the keyboard (no window manager runs here to do it).
xdotool windowfocus --sync "$wid"
title=$(grep -oE 'home title .*' "$log" | tail -n1)

# 1. Search from the home menu.
walk_to home-menu
m=$(mark)
key Return
dialog_drawn "$m" menu
m=$(mark)
key Return   # the first entry: search
dialog_drawn "$m" common
lands_on gtkmm__GtkEntry   # the query field
m=$(mark)
key t e a
logged_since "$m" 'search: [0-9]+ events, [0-9]+ days$' || die "the typed query was not searched"
shot keyboard_walk_search
key Next
m=$(mark)
key Escape
logged_since "$m" 'dialog [0-9]+ closed: common$' || die "Escape left the search card open"
lands_on home-menu

# 2. The title's month picker and the pager.
walk_to home-title-button
m=$(mark)
key Return
logged_since "$m" 'dialog [0-9]+ shown: ' || die "Enter did not open the month picker"
shot keyboard_walk_month_picker
m=$(mark)
key Down
logged_since "$m" 'picker column settled on ' || die "Down did not step the picker's column"
m=$(mark)
key Return
logged_since "$m" 'dialog [0-9]+ closed: ' || die "Enter did not confirm the month picker"
logged_since "$m" 'home title ' || die "the title did not follow the picked month"
[ "$(grep -oE 'home title .*' "$log" | tail -n1)" != "$title" ] || die "the picked month was not taken"
m=$(mark)
key Next
logged_since "$m" 'home grid offset ' || die "Page Down did not turn the page"
m=$(mark)
key Prior
logged_since "$m" 'home grid offset ' || die "Page Up did not turn the page"

# 3. Calendar settings from the menu, closed by Escape.
walk_to home-menu
m=$(mark)
key Return
dialog_drawn "$m" menu
key Up   # round to the last entry: the calendar settings
m=$(mark)
key Return
dialog_drawn "$m" common
shot keyboard_walk_settings
m=$(mark)
key Escape
logged_since "$m" 'dialog [0-9]+ closed: common$' || die "Escape left the settings open"

# 4. Sign-in over the calendar and back.
walk_to home-cloud-button
m=$(mark)
key Return
settled "$m" /login || die "the cloud button did not open the sign-in page"
walk_to login-back   # the caption's way back, first in the page
walk_to gtkmm__GtkEntry   # the e-mail field
xdotool type --delay 40 "ann@example.com"
press Tab   # on to the password field
lands_on gtkmm__GtkEntry
xdotool type --delay 40 "secret"
shot keyboard_walk_login
m=$(mark)
key Escape
settled "$m" / || die "Escape did not return to the calendar"
shot keyboard_walk_back

# 5. A day from the grid by keys: a line typed into its card is stored on Escape.
walk_to home-grid
key Home   # the month picked above: back to today's page and day
m=$(mark)
key Right   # from today, Tuesday 10 March, to Wednesday
logged_since "$m" 'home grid focus day 2026-03-11$' || die "Right did not move the grid's day"
m=$(mark)
key Return
dialog_drawn "$m" position
lands_on editor-text-field
xdotool type --delay 40 "walk line"
shot keyboard_walk_day
m=$(mark)
key Escape
logged_since "$m" 'dialog [0-9]+ closed: position$' || die "Escape left the day card open"
eventually grep -aq 'walk line' "$box" || die "the typed line was not stored"
grep -aq 'zqcal_mdays_20260311' "$box" || die "no record of 11 March was stored"
lands_on home-grid

# 6. The reminder editor from the day card's tool, its pickers by keys, saved by Enter.
m=$(mark)
key Return
dialog_drawn "$m" position
walk_to editor-reminder
m=$(mark)
key Return
dialog_drawn "$m" common
await 'event editor of kind 2 for  on 2026-03-11'
# Opens the picker of the control the keyboard is on; its keys follow, then Enter takes it.
pick() {  # control tag keys...
  local control=$1 tag=$2
  shift 2
  walk_to "$control"
  m=$(mark)
  key Return
  logged_since "$m" "dialog [0-9]+ (shown|drawn): $tag\$" || die "Enter on $control opened no $tag"
  for k in "$@"; do
    n=$(mark)
    press "$k"
    # A column settles, a focus moves or a row ticks: each key's answer before the next.
    logged_since "$n" 'picker column settled on |focus: |advance ' || die "$k in the $control picker did nothing"
  done
  shot "keyboard_walk_${control#event-editor-}"
  m=$(mark)
  key Return
  logged_since "$m" "dialog [0-9]+ closed: $tag\$" || die "Enter did not take the $control picker"
  lands_on "$control"
}
pick event-editor-start flyout Right Down   # month column: 11 April
pick event-editor-time flyout Down          # hour column: 10:15
pick event-editor-repeat menu Down          # from no repeat to daily
# The advance picker: Tab to "1 days in advance", space ticks it, Enter on Confirm.
walk_to event-editor-advances
m=$(mark)
key Return
logged_since "$m" 'dialog [0-9]+ (shown|drawn): position$' || die "Enter opened no advance picker"
walk_to gtkmm__GtkEventBox   # its first row, today
press Tab
key space
shot keyboard_walk_advances
walk_to picker-confirm
m=$(mark)
key Return
logged_since "$m" 'dialog [0-9]+ closed: position$' || die "Enter on Confirm left the advance picker open"
lands_on event-editor-advances
walk_to event-editor-save
m=$(mark)
key Return
logged_since "$m" 'dialog [0-9]+ closed: common$' || die "Enter on save left the editor open"
events=$home/Documents/Moravin/event_table.box
written() {
  eventually grep -aqF -- "$1" "$events" ||
    die "$2: no record holds $1 (last written: $(tr -c '[:print:]' '\n' <"$events" | grep -F '"h":' | tail -n1))"
}
written 'walk line' "the reminder took no title from the line"
written '"FREQ":"DAILY"' "the reminder does not repeat daily"
written '{"h":10,"m":15,"list":[{"d":0,"h":10,"m":15},{"d":-1,"h":10,"m":15}]}' \
  "the reminder is not at 10:15 on the day and one day before"
written '20260411' "the reminder does not start on 11 April"
shot keyboard_walk_saved

finish "keyboard walk flow"
