#!/usr/bin/env bash
# Editing a day end to end, as a user would: on a fixed day (faketime, Shanghai time) a
# click on today's cell opens the day card, three typed lines get check
# boxes, a click on the first box ticks it and it moves last, a click outside closes the
# card; the day's record holds the lines in that order and the cell shows them; the card
# opens again with them. The palette colours the day; the history brings the version
# before the colour back; Ctrl+Enter ticks a new line and the window manager's close
# (confirmed) saves the open card; started again in dark Chinese the day is there, and a
# line saved right before a SIGKILL is there after the next start. The real program in a
# temporary HOME (one local day item, so the main window opens). Screenshots go to the
# given folder. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
wm_delete=$5
# Every click and screenshot waits for what it needs (a settled route, a drawn card, a
# log line, a polled pixel) instead of a fixed pause.
click_pause=0 shot_pause=0
source "$(dirname "$0")/flow_lib.sh"
make_home "$fixture"
export TZ=Asia/Shanghai
# Started on the fake day; returns once the grid's route has come to rest (drawn).
start() { launch_on_fixed_day; }
start

# How dark today's cell is below its date (0 black .. 1 white): its lines darken it.
cellMean() { import -window "$wid" -crop 150x60+415+290 -colorspace gray -format '%[fx:mean]' info:; }
# How dark the open card's text area is.
fieldMean() { import -window "$wid" -crop 300x100+440+320 -colorspace gray -format '%[fx:mean]' info:; }
# How dark the spot of the open card's third line's box is: a typed line gets its box once
# the lines are laid out and drawn.
thirdBoxMean() { import -window "$wid" -crop 16x16+444+394 -colorspace gray -format '%[fx:mean]' info:; }
# Whether `$1` (a mean read now by command $2) is below `$3` by more than `$4`; the value
# read stays in `seen` for the failure message. Polled with `eventually`: a redraw after a
# save or an opened card comes a frame or more later.
darker() {  # probe mean margin
  seen=$($1)
  awk -v b="$2" -v a="$seen" -v m="$3" 'BEGIN { exit !(a < b - m) }'
}
stored() { latest it_content; }
storedBg() { latest it_bgcolor; }
# The middle of the open card's tool $1 as the card logged it.
tool() {
  grep -oE "day editor tool $1 at [0-9]+ [0-9]+ [0-9]+ [0-9]+" "$log" | tail -1 |
    awk '{ print $6 + int($8 / 2), $7 + int($9 / 2) }'
}

# March 2026 in the 1280 x 800 window: Tuesday the 10th is the third column of the
# second week; the card opens on the cell, its first line's box 43, 92 from the cell's corner.
cellX=495; cellY=330
boxX=452; boxY=340
before=$(cellMean)
shot day_edit_e2e_grid_empty

m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position
empty=$(fieldMean)
emptyBox=$(thirdBoxMean)
xdotool type --delay 40 "milk"
xdotool key Return
# Plain letters only: xdotool types other characters by remapping a spare key per
# character, which drops some of them on a busy machine.
xdotool type --delay 40 "bread"
xdotool key Return
xdotool type --delay 40 "eggs"
# The field logs nothing when typed lines are laid out: the last line's box on the screen
# says they are, and the box of "milk" takes the click then.
eventually darker thirdBoxMean "$emptyBox" 0.02 ||
  die "the typed lines got no boxes (mean $emptyBox empty, $seen now)"
shot day_edit_e2e_typed
click "$boxX" "$boxY"   # the box of "milk"
shot day_edit_e2e_ticked
click 150 700   # outside the card
await 'dialog [0-9]* gone: position'
shot day_edit_e2e_grid

# Ticked, "milk" went last; each line has its id and time stamp.
line='\[id:[0-9]{13}\]\[tsp:[0-9]+\]'
stored | grep -qE "^${line}bread\\\\n${line}eggs\\\\n\[\+\]${line}milk$" ||
  die "stored text is not the three lines with milk ticked last: $(stored)"
eventually darker cellMean "$before" 0.02 ||
  die "today's cell shows no lines (mean $before before, $seen after)"

# Opened again, the card shows them: its text area is darker than the empty one was.
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position
eventually darker fieldMean "$empty" 0.005 ||
  die "the reopened card shows no lines (mean $empty empty, $seen now)"
shot day_edit_e2e_reopened
click 150 700
await 'dialog [0-9]* closed: position' 2
stored | grep -q 'bread' || die "the reopened day lost its text: $(stored)"

# The palette's pale yellow square (the palette is centred in the window) colours the day.
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position
m=$(mark)
click $(tool editor-color)
dialog_drawn "$m" common
click 464 425
await 'dialog [0-9]* closed: common'
click 150 700
await 'dialog [0-9]* closed: position' 3
shot day_edit_e2e_coloured
[ -n "$(storedBg)" ] || die "the day was not coloured"

# The history lists the coloured version first; the one before it comes back, colourless.
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position
click $(tool editor-history)
await 'history version 1 at'
shot day_edit_e2e_history
read -r _ _ _ _ x y < <(grep -o 'history version 1 at [0-9]* [0-9]*' "$log" | tail -1)
m=$(mark)
click "$x" "$y"
dialog_drawn "$m" alert
confirm
await 'dialog [0-9]* closed: common' 2
click 150 700
await 'dialog [0-9]* closed: position' 4
[ -z "$(storedBg)" ] || die "the restored version kept the colour $(storedBg)"
stored | grep -q 'bread' || die "the restored version lost the lines: $(stored)"

# A new line ticked by Ctrl+Enter, then the window manager's close with the card open:
# confirmed, the program saves the card and ends.
m=$(mark)
click "$cellX" "$cellY"
dialog_drawn "$m" position
xdotool key Return
xdotool type --delay 40 "tea"
xdotool key ctrl+Return
m=$(mark)
"$wm_delete" "$wid"
dialog_drawn "$m" alert
confirm
eventually gone || die "the confirmed close did not end the program"
stored | grep -qE "\[\+\]${line}tea" || die "the closed card's ticked line was not saved: $(stored)"

# Dark and Chinese (the week starts on Monday: the 10th is the second cell of the third
# row): the day is there; a line saved by a click outside survives a SIGKILL right after.
printf '{"current_language":"zh_CN","theme_mode":"dark"}' >"$home/Documents/Moravin/MoravinStorage.gs"
start
shot day_edit_e2e_dark_zh_grid
m=$(mark)
click 320 400
dialog_drawn "$m" position
shot day_edit_e2e_dark_zh_card
xdotool key Return
xdotool type --delay 40 "cake"
sleep 0.4   # a screenshot of the typed line: its layout is not logged
shot day_edit_e2e_dark_zh_typed
closed=$(grep -cE 'dialog [0-9]* closed: position' "$log")
click 150 700
await 'dialog [0-9]* closed: position' $((closed + 1))
kill -KILL "$pid"
wait "$pid" 2>/dev/null
start
# Each start sets the fake clock back to the same morning: the save must still be the
# newest version of the day's history.
stored | grep -qE "${line}cake" || die "the line saved before the SIGKILL is not the newest version: $(stored)"
stored | grep -qE "\[\+\]${line}tea" || die "the ticked line is gone after the restarts: $(stored)"

finish "day edit flow"
