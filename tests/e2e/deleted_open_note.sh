#!/usr/bin/env bash
# A note deleted on another device while it is open and typed into here, end to end
# against the standalone fake cloud on a fixed day (faketime, 10 March 2026, Shanghai
# time): the program has the note "Groceries" open from the notes tab and types into it;
# the other device (sync_device) deletes the note and uploads, and the cloud's push brings
# the deletion in, which empties the notes grid behind the open editor. Closing the editor
# keeps the note for the typed text: the grid shows its card again, and after the sync the
# save asks for, the other device holds the note alive with the text. Screenshots of the
# editor over the emptied grid and of the grid after the close. Needs an X display and a
# session bus.
app_lines='route|sync|note|dialog|WARN|CRIT'
source "$(dirname "$0")/other_device_flow.sh"

# The other device makes the note (its id is its title) with one line, and uploads it.
note=Groceries
other_device note "$note" '[id:0310090000001][tsp:1773104400]milk' sync ||
  { echo "FAIL: the other device's first sync"; exit 1; }

start_program
await 'cloud sync button at' || stop
# A sync by the cloud button brings the note in.
m=$(mark)
click_place 'cloud sync button'
logged_since "$m" 'cloud sync button: syncing' || { die "no sync"; stop; }
eventually sync_ended || { die "the first sync never ended"; stop; }
read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
cx=$((w / 2)); cy=$((h / 2))

m=$(mark)
click 30 155   # the side bar's notes tab
logged_since "$m" 'tab 1' || { die "the notes tab did not open"; stop; }
notes_settled "$m" '1 cards' || stop
m=$(mark)
click "$card_x" "$card_y"
logged_since "$m" "note $note loaded" || { die "the note did not open"; stop; }
dialog_drawn "$m" common || stop
click "$cx" $((cy - 40))   # the body, below its one line: the caret at the end
xdotool key End
# Plain letters only (xdotool remaps a spare key for others, which a busy machine drops).
type_text "butter" || stop   # handled before the deletion comes in

# The other device deletes the note; the push brings the deletion in while the editor is open.
m=$(mark)
other_device delete-note "$note" sync || { die "the other device's deletion did not go up"; stop; }
[ "$(ctl POST control/ws/send '{"note":"1999999997"}')" = '{"sent":1}' ] || { die "no open socket to push to"; stop; }
logged_since "$m" 'notes tab shows 0 cards$' || { die "the deletion did not reach the program"; stop; }
shot deleted_open_note_editor

m=$(mark)
click 80 $((cy + 200))   # outside the editor: it closes and saves
logged_since "$m" 'dialog [0-9]* closed: common' || { die "the editor did not close"; stop; }
logged_since "$m" 'notes tab shows 1 cards$' || die "the typed note is not in the notes grid"
shot deleted_open_note_grid

# The save asks for a sync; the other device then finds the note alive with the text.
has_text() { other_device sync show && grep -qE "^note $note 1 .*butter" "$other/out"; }
eventually has_text || die "the typed note did not reach the other device: $(cat "$other/out")"
finish "a note deleted elsewhere while typed into"
