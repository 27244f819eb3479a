#!/usr/bin/env bash
# Two devices of one account against the local service, on a fixed day (faketime, Tuesday
# 10 March 2026, Shanghai time), and a note "Trip" made on the first and synced to the
# second. The second holds a line typed into the note while the service is away; the
# first renames the note and colours it through the note editor. First the rename reaches
# the service before the second device's line (the second is held meanwhile), then the
# other way round (the first held, its rename made offline). After each round the service
# holds the new title and colour and every line, and both devices hold the lines: the
# device with the unsent line must not put its old title and colour back. Screenshots go
# to the given folder. Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
show_device=$5   # prints the records of a documents folder (tests/sync_device ... show)
program=$runlocal
failed_shot=member_merge_failed
app_lines='route|sync|ws|note|dialog|WARN|CRIT|http'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"
# A device held (SIGSTOP) when a step fails must go on, or the end's SIGTERM never ends it.
trap 'kill -CONT "${a_pid:-}" "${b_pid:-}" 2>/dev/null; cleanup' EXIT

register a member_merge
sign_in a
served 'notification socket opened'
keep a
mid=$(account_mid)
[ -n "$mid" ] || die "no account in the service"
device b
sign_in b
served 'notification socket opened' 2
keep b
xdotool windowmove --sync "$a_wid" 0 0 windowmove --sync "$b_wid" 320 400
read -r w h < <(xdotool getwindowgeometry "$a_wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
cx=$((w / 2)) cy=$((h / 2)) bar=$((cy + 169))
open_notes_tabs a b

# The note, made on the first device.
use a
new_note "Trip" seed

service_note() { service_text 2 "$note" "$1"; }  # member
device_note() { device_records "$1" | sed -n "s/^note $note [0-9]* //p"; }  # device
has_lines() {  # text word...: every word stands in the text exactly once
  local text=$1 w
  shift
  for w in "$@"; do [ "$(grep -oE "(^|[]|])$w(\||$)" <<<"$text" | wc -l)" = 1 ] || return 1; done
}
# The service holds the title, a colour other than `colour_before` and the lines; both
# devices hold the lines.
settled_with() {  # title word...
  local title=$1
  shift
  [ "$(service_note title)" = "$title" ] && [ -n "$(service_note bkgnd_color)" ] &&
    [ "$(service_note bkgnd_color)" != "$colour_before" ] || return 1
  has_lines "$(service_note content)" "$@" && has_lines "$(device_note a)" "$@" && has_lines "$(device_note b)" "$@"
}
service_has() { has_lines "$(service_note content)" "$@"; }  # word...
service_titled() { [ "$(service_note title)" = "$1" ]; }
report() {
  echo "service: title '$(service_note title)', colour '$(service_note bkgnd_color)', lines $(service_note content)"
  echo "device a: $(device_note a)"
  echo "device b: $(device_note b)"
}
colour_before=none
log=$b_log logged_since 0 'notes tab shows 1 cards' || die "the note never reached the second device"

open_note() {  # device: the note's card clicked
  local m
  use "$1"
  notes_settled 0 '[1-9][0-9]* cards' || die "no note card on $1"   # laid out: it takes the click
  [ -n "$card_y" ] || die "no note card on $1"
  m=$(mark)
  xdotool mousemove --window "$wid" "$card_x" "$card_y" click 1
  logged_since "$m" "note $note loaded" || die "the note did not open on $1"
  dialog_drawn "$m" common
}
close_note() {  # a click outside the card: the note is stored, the card closed
  local m
  m=$(mark)
  xdotool mousemove --window "$wid" 80 $((cy + 200)) click 1
  logged_since "$m" "note $note stored" || die "the note was not stored"
  dialog_closed "$m" common
}
add_line() {  # device word: a new last line of the note
  open_note "$1"
  xdotool mousemove --window "$wid" "$cx" $((cy - 40)) click 1   # the body
  xdotool key --delay 40 ctrl+End Return
  xdotool type --delay 40 "$2"
  close_note
}
rename() {  # device title palette-x: the title replaced, a colour of the palette chosen
  local m
  open_note "$1"
  xdotool mousemove --window "$wid" "$cx" $((cy - 150)) click 1   # the title strip
  xdotool key --delay 40 ctrl+a
  xdotool type --delay 40 "$2"
  m=$(mark)
  xdotool mousemove --window "$wid" $((cx - 99)) "$bar" click 1   # card colours
  dialog_drawn "$m" common
  xdotool mousemove --window "$wid" "$3" "$cy" click 1   # a colour of the palette
  m=$(mark)
  xdotool mousemove --window "$wid" "$3" $((cy - 250)) click 1   # outside the palette: it closes
  dialog_closed "$m" common   # else the click meant for outside the card reaches the closing palette
  close_note
}
offline() {  # n: the service stopped (the n-th time)
  bash "$runlocal" --stop >/dev/null
  served 'stopped' "$1"
}

# 1. The rename first: the second device's line waits, held, until the rename is in.
colour_before=$(service_note bkgnd_color)
offline 1
add_line b lineB1
kill -STOP "$b_pid"
start_service_again || die "the service did not start again"
rename a "Trip north" $((cx + 150))
wait_limit_s=60 eventually service_titled "Trip north" || { report; die "the rename never reached the service"; }
kill -CONT "$b_pid"
use b
wait_limit_s=60 eventually settled_with "Trip north" seed lineB1 || { report; die "the rename first: the title, the colour or a line was lost"; }
echo "the rename first: title, colour and lines everywhere"
shot member_merge_rename_first

# 2. The line first: the rename is made offline and waits, held, until the line is in.
colour_before=$(service_note bkgnd_color)
offline 2
rename a "Trip south" $((cx - 150))
add_line b lineB2
kill -STOP "$a_pid"
start_service_again || die "the service did not start again"
use b
wait_limit_s=60 eventually service_has lineB2 || { report; die "the line never reached the service"; }
kill -CONT "$a_pid"
use a
wait_limit_s=60 eventually settled_with "Trip south" seed lineB1 lineB2 || { report; die "the line first: the title, the colour or a line was lost"; }
echo "the line first: title, colour and lines everywhere"
shot member_merge_line_first
echo "member merge flow ok"
