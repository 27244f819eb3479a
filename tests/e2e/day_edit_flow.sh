#!/usr/bin/env bash
# Editing a day end to end, as a user would: on a fixed day (faketime, Shanghai time) a
# click on today's cell opens the day card, three typed lines get check
# boxes, a click on the first box ticks it and it moves last, a click outside closes the
# card; the day's record holds the lines in that order and the cell shows them; the card
# opens again with them. The real program in a temporary HOME (one local day item, so the
# main window opens). Screenshots go to the given folder. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
faketime_lib=$4
source "$(dirname "$0")/flow_lib.sh"
make_home "$fixture"
export TZ=Asia/Shanghai
launch LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1

# How dark today's cell is below its date (0 black .. 1 white): its lines darken it.
cellMean() { import -window "$wid" -crop 150x60+415+290 -colorspace gray -format '%[fx:mean]' info:; }
# How dark the open card's text area is.
fieldMean() { import -window "$wid" -crop 300x100+440+320 -colorspace gray -format '%[fx:mean]' info:; }
# The day's text as last stored (the box appends every write).
stored() { grep -a -o '"it_content":"[^"]*' "$box" | grep 'milk' | tail -n1; }

await 'route /$'
sleep 0.5
# March 2026 in the 1280 x 800 window: Tuesday the 10th is the third column of the
# second week; the card opens on the cell, its first line's box 43, 92 from the cell's corner.
cellX=495; cellY=330
boxX=452; boxY=340
before=$(cellMean)
shot day_edit_e2e_grid_empty

click "$cellX" "$cellY"
await 'dialog [0-9]* opened: position'
sleep 0.4
empty=$(fieldMean)
xdotool type --delay 40 "milk"
xdotool key Return
# Plain letters only: xdotool types other characters by remapping a spare key per
# character, which drops some of them on a busy machine.
xdotool type --delay 40 "bread"
xdotool key Return
xdotool type --delay 40 "eggs"
shot day_edit_e2e_typed
click "$boxX" "$boxY"   # the box of "milk"
shot day_edit_e2e_ticked
click 150 700   # outside the card
await 'dialog [0-9]* closed: position'
shot day_edit_e2e_grid

# Ticked, "milk" went last; each line has its id and time stamp.
line='\[id:[0-9]{13}\]\[tsp:[0-9]+\]'
stored | grep -qE "\"it_content\":\"${line}bread\\\\n${line}eggs\\\\n\[\+\]${line}milk$" ||
  die "stored text is not the three lines with milk ticked last: $(stored)"
after=$(cellMean)
awk -v b="$before" -v a="$after" 'BEGIN { exit !(a < b - 0.02) }' ||
  die "today's cell shows no lines (mean $before before, $after after)"

# Opened again, the card shows them: its text area is darker than the empty one was.
click "$cellX" "$cellY"
await 'dialog [0-9]* opened: position' 2
shot day_edit_e2e_reopened
shown=$(fieldMean)
awk -v e="$empty" -v s="$shown" 'BEGIN { exit !(s < e - 0.005) }' ||
  die "the reopened card shows no lines (mean $empty empty, $shown now)"
click 150 700
await 'dialog [0-9]* closed: position' 2
stored | grep -q 'bread' || die "the reopened day lost its text: $(stored)"

finish "day edit flow"
