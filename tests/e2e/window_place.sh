#!/usr/bin/env bash
# Ten starts of the real program under a window manager on a 1366 x 768 screen whose top
# 37 px a panel holds: each time the window first goes on the screen without the
# desktop's frame and at the size it keeps (set before it was shown, so no change races
# the window manager), and lies wholly inside the work area. Then the window can be made
# larger than that work area (no maximum pinned to the monitor it opened on). Needs an X
# display of 1366 x 768 (MORAVIN_TEST_SCREEN) with no window manager yet.
set -uo pipefail
program=$1
shots=$2/window_place
fixture=$3
source "$(dirname "$0")/flow_lib.sh"   # make_home, start_app, eventually, die

readonly panel=37 screen_w=1366 screen_h=768
wm_home=$(mktemp -d)
helpers=()
trap 'kill "$pid" "${helpers[@]}" 2>/dev/null; rm -rf "$wm_home" "${homes[@]}"' EXIT

HOME=$wm_home openbox --sm-disable >"$wm_home/openbox.log" 2>&1 &
helpers+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
eventually wm_running || { die "the window manager did not start"; exit 1; }

# The panel: a dock window that reserves the screen's top strip.
xev -geometry "${screen_w}x${panel}+0+0" -name moravin-test-panel >/dev/null 2>&1 &
helpers+=($!)
panel_window() { xdotool search --name '^moravin-test-panel$' 2>/dev/null | head -n1; }
eventually panel_window >/dev/null || { die "no panel window"; exit 1; }
pw=$(panel_window)
xprop -id "$pw" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DOCK
xprop -id "$pw" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, $panel, 0"
work_area() { xprop -root _NET_WORKAREA | grep -q "= 0, $panel, $screen_w, $((screen_h - panel))"; }
# The window manager reads a window's type when it takes the window on: shown again, the
# window is a dock. A window shown while the manager was still starting may be missed,
# so this is tried a few times.
for try in 1 2 3; do
  xdotool windowunmap --sync "$pw"
  xdotool windowmap --sync "$pw"
  wait_limit_s=10 eventually work_area && break
  [ "$try" -lt 3 ] || { die "the panel's strip was not taken from the work area"; exit 1; }
done

make_home "$fixture"
for run in $(seq 1 10); do
  from=$(mark)
  start_app '' || exit 1
  mapped=$(tail -n +"$((from + 1))" "$log" | grep -oE 'window mapped [0-9]+ [0-9]+ decorated [01]$' | head -n1)
  read -r _ _ mw mh _ decorated <<<"$mapped"
  [ -n "$mapped" ] || die "start $run: the first map was not logged"
  [ "${decorated:-1}" = 0 ] || die "start $run: first shown with the desktop's frame"
  # The geometry the window manager gave the window, once the first frame was drawn.
  read -r x y <<<"$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')"
  read -r w h <<<"$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
  [ "$mw $mh" = "$w $h" ] || die "start $run: first shown at ${mw}x${mh}, then made ${w}x${h}"
  if [ "$x" -lt 0 ] || [ "$y" -lt "$panel" ] || [ $((x + w)) -gt "$screen_w" ] || [ $((y + h)) -gt "$screen_h" ]; then
    die "start $run: the window at $x,$y ${w}x${h} is not inside the work area 0,$panel ${screen_w}x$((screen_h - panel))"
  fi
  [ "$run" -eq 1 ] && import -window root "$shots/window_place_1366.png"
  if [ "$run" -lt 10 ]; then
    kill "$pid"
    wait "$pid" 2>/dev/null
  fi
done

# Taller than the work area it opened in: the window takes it.
from=$(mark)
xdotool windowmove "$wid" 0 0
xdotool windowsize "$wid" 1300 760
drawn "$from" "1300 760" || die "the window could not be made taller than the work area it opened in"
finish window_place
