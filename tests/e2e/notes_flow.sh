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
source "$(dirname "$0")/flow_lib.sh"
make_home "$fixture"
launch

lastCard() { grep -o 'note card at [0-9]* [0-9]* cross at [0-9]* [0-9]*' "$log" | tail -1; }

settled 0 /
read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
cx=$((w / 2)); cy=$((h / 2))

click 30 155   # the side bar's notes tab
await 'tab 1'
await 'notes tab shows 0 cards'
shot notes_e2e_empty

# 1. A new note: the add button, a title, two lines, a click outside.
click $((w - 43)) $((h - 43))
await 'dialog [0-9]* opened: common'
click "$cx" $((cy - 150))   # the title strip
xdotool type --delay 30 "Groceries"
click "$cx" $((cy - 40))   # the body
xdotool type --delay 30 "milk"
xdotool key Return
xdotool type --delay 30 "eggs"
shot notes_e2e_editor_new
click 80 $((cy + 200))   # outside the card
await 'note note_[0-9-]* stored, card colour default, 2 lines \(0 done\)'
await 'notes tab shows 1 cards'
shot notes_e2e_grid

# 2. Reopen, tick the first line, colour the card, Save.
read -r _ _ _ x y _ _ _ _ <<<"$(lastCard)"
click "$x" "$y"
await 'dialog [0-9]* opened: common' 2
click $((cx - 80)) $((cy - 98))   # the first line
bar=$((cy + 169))
click $((cx - 167)) "$bar"   # complete
click $((cx - 99)) "$bar"    # card colours
await 'dialog [0-9]* opened: common' 3
shot notes_e2e_palette
click $((cx + 150)) "$cy"   # a colour of the palette
click $((cx + 150)) $((cy - 250))   # outside the palette: it closes
click $((cx + 149)) "$bar"   # Save
await 'stored, card colour [0-9A-F]{6}, 2 lines \(1 done\)'
await 'notes tab shows 1 cards' 2
shot notes_e2e_grid_coloured

# 3. The history: restore the first version.
read -r _ _ _ x y _ _ _ _ <<<"$(lastCard)"
click "$x" "$y"
await 'dialog [0-9]* opened: common' 4
click $((cx - 65)) "$bar"   # history
await 'history version 1 at'
shot notes_e2e_history
read -r _ _ _ _ x y < <(grep -o 'history version 1 at [0-9]* [0-9]*' "$log" | tail -1)
click "$x" "$y"   # the older version
await 'alert actions at'
confirm
await 'dialog [0-9]* closed: common' 4   # the history closed after the restore
await 'loaded, card colour default, 2 lines \(0 done\)' 2   # the editor shows the first version
shot notes_e2e_restored
click 80 $((cy + 200))   # outside: the restored note stays as it is
await 'dialog [0-9]* closed: common' 5
await 'notes tab shows 1 cards' 3
shot notes_e2e_grid_restored
stores=$(grep -c 'note note_[0-9-]* stored' "$log")

# 4. Long press, the cross, confirm: "No Note".
read -r _ _ _ x y _ _ cx2 cy2 <<<"$(lastCard)"
# Held until the press has turned into edit mode, however long a busy machine takes.
xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
await 'cards in edit mode'
xdotool mouseup 1
shot notes_e2e_edit_mode
click "$cx2" "$cy2"
await 'alert actions at' 2
confirm
await 'notes tab shows 0 cards in edit mode'
shot notes_e2e_deleted

# The editor stored the new note and its change, and nothing after the restore (a merge or
# the closing save would have written the replaced text back).
[ "$stores" -eq 2 ] || die "expected the editor to store twice (create, tick and colour), got $stores"
finish "notes flow"
