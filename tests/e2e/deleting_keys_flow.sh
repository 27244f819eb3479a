#!/usr/bin/env bash
# Deleting lines by keys sent with no pause between them, in the real program (a fixed
# day: faketime, 10 March 2026, Shanghai time). The day card gets four typed lines; then,
# ten times over, the card is opened, line 2 is selected (Home, Shift+End) and deleted by
# Delete and BackSpace, the last line selected by Shift+Home and deleted by BackSpace
# twice, each run of keys sent at once, and the card is closed: the stored day is then the
# first and third lines, each its text behind its own id and time stamp, with no piece of
# the deleted lines' markup among them. The two lines are typed again for the next round.
# A screenshot of the month with the last stored day. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
# Every click and screenshot waits for what it needs (a drawn card, a log line).
click_pause=0 shot_pause=0
source "$(dirname "$0")/flow_lib.sh"
make_home "$fixture"
export TZ=Asia/Shanghai
launch_on_fixed_day

# Tuesday the 10th: the third column of the second week in the 1280 x 800 window.
cellX=495; cellY=330
rounds=10

# Whether the day's stored text is the lines given, each behind one id and time stamp
# and nothing else in brackets (polled: the store is written after the card closed).
day_holds() {
  local want='' text
  for text in "$@"; do want+="${want:+\\\\n}\\[id:[0-9]{13}\\]\\[tsp:[0-9]+\\]$text"; done
  grep -qE "^$want\$" <<<"$(latest it_content)"
}
# Opens the day's card; returns once it is drawn (the field has the keyboard then).
open_card() {
  local m
  m=$(mark)
  click "$cellX" "$cellY"
  dialog_drawn "$m" position
}
# Closes the card by a click outside it; returns once it closed (its text is saved). The
# log's mark before the click goes to `closed_from`.
close_card() {
  closed_from=$(mark)
  click 150 700
  logged_since "$closed_from" 'dialog [0-9]* closed: position' || { die "the card did not close"; return 1; }
}
# Sends the keys given at once (no pause between them) and waits until the program has
# handled `presses` key presses (modifiers count).
keys_at_once() {  # presses key...
  local from presses=$1
  shift
  from=$(mark)
  xdotool key --delay 0 "$@"
  eventually keys_done_after "$from" "$presses" || { die "the program never handled the keys $*"; return 1; }
}

open_card || exit 1
type_text S0a && xdotool key Return && type_text S0b && xdotool key Return &&
  type_text S0c && xdotool key Return && type_text S0d || exit 1
close_card || exit 1
eventually day_holds S0a S0b S0c S0d || die "the typed day is not four lines: $(latest it_content)"

right=0
for round in $(seq 1 "$rounds"); do
  open_card || break
  # Line 2, by keys the program handles one at a time.
  keys_at_once 3 ctrl+Home Down || break
  keys_at_once 5 Home shift+End Delete BackSpace || break
  keys_at_once 6 ctrl+End shift+Home BackSpace BackSpace || break
  close_card || break
  if eventually day_holds S0a S0c; then
    right=$((right + 1))
  else
    say "round $round stored: $(latest it_content)"
  fi
  [ "$round" -lt "$rounds" ] || break
  # The two lines again, typed anew.
  open_card || break
  keys_at_once 2 ctrl+Home End && xdotool key Return && type_text S0b &&
    keys_at_once 2 ctrl+End && xdotool key Return && type_text S0d || break
  close_card || break
  eventually day_holds S0a S0b S0c S0d || { die "round $round: the lines typed again were not stored: $(latest it_content)"; break; }
done
say "lines deleted by keys sent at once: $right of $rounds right"
[ "$right" -eq "$rounds" ] || die "only $right of $rounds rounds stored the day right"
dialog_gone "$closed_from" position && shot deleting_keys_month
finish "deleting keys flow"
