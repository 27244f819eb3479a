#!/usr/bin/env bash
# Cutting and pasting lines by keys, in the day card and in the note editor: three typed
# lines are stored (each gets its hidden id), the card is opened again, the last line is
# selected whole from its start (Ctrl+End, Shift+Home: its hidden id inside the
# selection), cut with Ctrl+X and pasted with Ctrl+V in front of the first line's text.
# What is stored then is two lines, each with one id of its own and no markup among its
# text. The real program in a temporary HOME on a fixed day (faketime, Shanghai time).
# Screenshots go to the given folder. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
click_pause=0 shot_pause=0
source "$(dirname "$0")/flow_lib.sh"
make_home "$fixture"
export TZ=Asia/Shanghai
launch LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1
settled 0 / || exit 1

# The newest stored note's text.
noteText() { latest nt_content "$home/Documents/Moravin/note_table.box"; }
# Whether the stored text `$1` is the lines `$2`, `$3`..., each behind its one id and time
# stamp with nothing else in brackets: markup pasted as text (quoted, so a U+2060 stands in
# it) or a second id fails.
holds_lines() {  # stored line...
  local stored=$1 want='' text sep='\\n'
  shift
  for text in "$@"; do want+="${want:+$sep}\\[id:[0-9]{13}\\]\\[tsp:[0-9]+\\]$text"; done
  grep -qE "^${want}\$" <<<"$stored"
}
# Whether the day's or the newest note's stored text is the lines given (polled with
# `eventually`: the store is written after the editor says it saved).
day_holds() { holds_lines "$(latest it_content)" "$@"; }
note_holds() { holds_lines "$(noteText)" "$@"; }
# Cuts the last line whole and pastes it in front of the first line's text.
cut_last_to_front() {
  xdotool key ctrl+End shift+Home ctrl+x
  xdotool key ctrl+Home ctrl+v
}

# The day card (Tuesday the 10th: third column of the second week in the 1280 x 800 window).
cellX=495; cellY=330
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position
for word in one two; do
  xdotool type --delay 40 "$word"
  xdotool key Return
done
xdotool type --delay 40 "three"
click 150 700   # outside the card
await 'dialog [0-9]* closed: position'
eventually day_holds one two three || die "the typed day is not three lines: $(latest it_content)"
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position
cut_last_to_front
sleep 0.4   # a screenshot of the pasted line: its layout is not logged
shot cut_paste_e2e_day
click 150 700
await 'dialog [0-9]* closed: position' 2
eventually day_holds threeone two ||
  die "the day's cut and pasted line is not stored clean: $(latest it_content)"

# The note editor: a new note (the notes tab, the add button, the body), stored by a click
# outside, opened again from its card.
read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
cx=$((w / 2)); cy=$((h / 2))
click 30 155
await 'notes tab shows 0 cards'
click $((w - 43)) $((h - 43))
await 'dialog [0-9]* opened: common'
click "$cx" $((cy - 40))   # the body
for word in one two; do
  xdotool type --delay 40 "$word"
  xdotool key Return
done
xdotool type --delay 40 "three"
click 80 $((cy + 200))   # outside the card
await 'note note_[0-9-]* stored, card colour default, 3 lines'
eventually note_holds one two three || die "the typed note is not three lines: $(noteText)"
read -r _ _ _ x y _ _ _ _ < <(grep -o 'note card at [0-9]* [0-9]* cross at [0-9]* [0-9]*' "$log" | tail -1)
click "$x" "$y"
await 'dialog [0-9]* opened: common' 2
click $((cx - 80)) $((cy - 98))   # the first line
cut_last_to_front
sleep 0.4
shot cut_paste_e2e_note
click 80 $((cy + 200))
await 'note note_[0-9-]* stored, card colour default, 2 lines'
eventually note_holds threeone two || die "the note's cut and pasted line is not stored clean: $(noteText)"

finish "cut paste flow"
