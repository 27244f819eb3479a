#!/usr/bin/env bash
# Cutting and pasting lines by keys, in the day card and in the note editor, with another
# device on the same account (the standalone fake cloud, a fixed day: faketime, 10 March
# 2026, Shanghai time): three typed lines are stored (each gets its hidden id), the card is
# opened again, the last line is selected whole from its start (Ctrl+End, Shift+Home: its
# hidden id inside the selection), cut with Ctrl+X and pasted with Ctrl+V in front of the
# first line's text. What is stored then, and what the other device (sync_device) receives,
# is two lines, each with one id of its own and no markup among its text. Screenshots of
# both editors after the paste. Needs an X display and a session bus.
app_lines='route|sync|note|dialog|WARN|CRIT'
source "$(dirname "$0")/other_device_flow.sh"

# A grep -E pattern of the lines `$2`... joined by `$1` (a pattern), each behind its one id
# and time stamp with nothing else in brackets: markup pasted as text (quoted, so a U+2060
# stands in it) or a second id does not match.
lines_pattern() {  # separator text...
  local sep=$1 want='' text
  shift
  for text in "$@"; do want+="${want:+$sep}\\[id:[0-9]{13}\\]\\[tsp:[0-9]+\\]$text"; done
  echo "$want"
}
# Whether the day's or the newest note's stored text (JSON-escaped) is the lines given
# (polled with `eventually`: the store is written after the editor says it saved).
day_holds() { grep -qE "^$(lines_pattern '\\n' "$@")\$" <<<"$(latest it_content)"; }
note_text() { latest nt_content "$home/Documents/Moravin/note_table.box"; }
note_holds() { grep -qE "^$(lines_pattern '\\n' "$@")\$" <<<"$(note_text)"; }
# Cuts the last line whole and pastes it in front of the first line's text.
cut_last_to_front() {
  xdotool key ctrl+End shift+Home ctrl+x
  xdotool key ctrl+Home ctrl+v
}
# Types three lines into the focused editor.
type_lines() {
  local word
  for word in one two; do
    xdotool type --delay 40 "$word"
    xdotool key Return
  done
  xdotool type --delay 40 "three"
}

start_program
await 'cloud sync button at' || stop

# The day card (Tuesday the 10th: third column of the second week in the 1280 x 800 window).
cellX=495; cellY=330
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position || stop
type_lines
m=$(mark)
click 150 700   # outside the card
logged_since "$m" 'dialog [0-9]* closed: position' || stop
eventually day_holds one two three || die "the typed day is not three lines: $(latest it_content)"
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position || stop
cut_last_to_front
sleep 0.4   # a screenshot of the pasted line: its layout is not logged
shot cut_paste_day
m=$(mark)
click 150 700
logged_since "$m" 'dialog [0-9]* closed: position' || stop
eventually day_holds threeone two || die "the day's cut and pasted line is not stored clean: $(latest it_content)"

# The note editor: a new note (the notes tab, the add button, the body), stored by a click
# outside, opened again from its card.
read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
cx=$((w / 2)); cy=$((h / 2))
m=$(mark)
click 30 155
notes_settled "$m" '0 cards' || stop
m=$(mark)
click $((w - 43)) $((h - 43))
dialog_drawn "$m" common || stop
click "$cx" $((cy - 40))   # the body
type_lines
m=$(mark)
click 80 $((cy + 200))   # outside the card
logged_since "$m" 'note note_[0-9-]* stored, card colour default, 3 lines' || stop
dialog_closed "$m" common || stop   # stored first, closed a loop turn later
notes_settled "$m" '1 cards' || stop   # the grid laid out with the note's card
eventually note_holds one two three || die "the typed note is not three lines: $(note_text)"
m=$(mark)
click "$card_x" "$card_y"
dialog_drawn "$m" common || stop
click $((cx - 80)) $((cy - 98))   # the first line
cut_last_to_front
sleep 0.4
shot cut_paste_note
m=$(mark)
click 80 $((cy + 200))
logged_since "$m" 'note note_[0-9-]* stored, card colour default, 2 lines' || stop
eventually note_holds threeone two || die "the note's cut and pasted line is not stored clean: $(note_text)"

# Each save asks for a sync: the other device receives both texts as stored here.
received() {
  other_device sync show &&
    grep -qE "^day zqcal_mdays_20260310 $(lines_pattern '\|' threeone two)\$" "$other/out" &&
    grep -qE "^note note_[0-9-]+ 1 $(lines_pattern '\|' threeone two)\$" "$other/out"
}
eventually received || die "the other device did not receive the clean lines: $(cat "$other/out")"
finish "cut paste flow"
