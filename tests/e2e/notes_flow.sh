#!/usr/bin/env bash
# The notes tab end to end, as a new user would try it: add a note with a title and two
# lines and click outside, the card appears; reopen it, tick a line, colour the card and
# Save; open the history and restore the first version, the editor and the card show it;
# long press the card, delete it behind the confirmation, "No Note" shows. The real
# program in a temporary HOME (one local day item, so the main window opens). Screenshots
# of every step go to the given folder. Needs an X display (make test runs under Xvfb).
set -uo pipefail
program=$1
shots=$2
fixture=$3
# Every click waits for the program's answer (a drawn or closed layer, a stored note, a
# laid-out grid) instead of a fixed pause.
click_pause=0
source "$(dirname "$0")/flow_lib.sh"
make_home "$fixture"
launch

settled 0 /
read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
cx=$((w / 2)); cy=$((h / 2))

m=$(mark)
click 30 155   # the side bar's notes tab
logged_since "$m" 'tab 1' || die "the notes tab did not open"
notes_settled "$m" '0 cards' || die "the notes tab showed no empty grid"
shot notes_e2e_empty

# 1. A new note: the add button, a title, two lines, a click outside.
m=$(mark)
click $((w - 43)) $((h - 43))
dialog_drawn "$m" common
click "$cx" $((cy - 150))   # the title strip
xdotool type --delay 30 "Groceries"
click "$cx" $((cy - 40))   # the body
xdotool type --delay 30 "milk"
xdotool key Return
xdotool type --delay 30 "eggs"
shot notes_e2e_editor_new
m=$(mark)
click 80 $((cy + 200))   # outside the card
logged_since "$m" 'note note_[0-9-]* stored, card colour default, 2 lines \(0 done\)' || die "the new note was not stored"
dialog_closed "$m" common
notes_settled "$m" '1 cards' || die "the new note's card did not show"
shot notes_e2e_grid

# 2. Reopen, tick the first line, colour the card, Save.
m=$(mark)
click "$card_x" "$card_y"
dialog_drawn "$m" common
click $((cx - 80)) $((cy - 98))   # the first line
bar=$((cy + 169))
click $((cx - 167)) "$bar"   # complete
m=$(mark)
click $((cx - 99)) "$bar"    # card colours
dialog_drawn "$m" common     # the palette
shot notes_e2e_palette
click $((cx + 150)) "$cy"   # a colour of the palette
m=$(mark)
click $((cx + 150)) $((cy - 250))   # outside the palette: it closes
dialog_closed "$m" common   # else Save's click reaches the closing palette
m=$(mark)
click $((cx + 149)) "$bar"   # Save
logged_since "$m" 'stored, card colour [0-9A-F]{6}, 2 lines \(1 done\)' || die "the ticked, coloured note was not stored"
dialog_closed "$m" common
notes_settled "$m" '1 cards' || die "the coloured note's card did not show"
shot notes_e2e_grid_coloured

# 3. The history: restore the first version.
m=$(mark)
click "$card_x" "$card_y"
dialog_drawn "$m" common
m=$(mark)
click $((cx - 65)) "$bar"   # history
dialog_drawn "$m" common
logged_since "$m" 'history version 1 at' || die "the history lists no second version"
shot notes_e2e_history
read -r _ _ _ _ x y < <(grep -o 'history version 1 at [0-9]* [0-9]*' "$log" | tail -1)
restored=$(mark)
click "$x" "$y"   # the older version
dialog_drawn "$restored" alert
confirm
logged_since "$restored" 'dialog [0-9]+ closed: common$' || die "the history did not close after the restore"
logged_since "$restored" 'loaded, card colour default, 2 lines \(0 done\)' || die "the editor does not show the first version"
shot notes_e2e_restored
m=$(mark)
click 80 $((cy + 200))   # outside: the restored note stays as it is
dialog_closed "$m" common
# The grid shows the restored note since the restore stored it.
notes_settled "$restored" '1 cards' || die "the restored note's card did not show"
shot notes_e2e_grid_restored
stores=$(grep -c 'note note_[0-9-]* stored' "$log")

# 4. Long press, the cross, confirm: "No Note".
# Held until the press has turned into edit mode, however long a busy machine takes.
m=$(mark)
xdotool mousemove --window "$wid" "$card_x" "$card_y" mousedown 1
notes_settled "$m" '1 cards in edit mode' || die "the long press did not turn to edit mode"
xdotool mouseup 1
shot notes_e2e_edit_mode
m=$(mark)
click "$cross_x" "$cross_y"
dialog_drawn "$m" alert
confirm
logged_since "$m" 'notes tab shows 0 cards in edit mode' || die "the deleted note's card stayed"
shot notes_e2e_deleted

# The editor stored the new note and its change, and nothing after the restore (a merge or
# the closing save would have written the replaced text back).
[ "$stores" -eq 2 ] || die "expected the editor to store twice (create, tick and colour), got $stores"
finish "notes flow"
