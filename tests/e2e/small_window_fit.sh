#!/usr/bin/env bash
# The first-run pages on a 1920 x 1080 screen at a desktop scale of 2, where the window is
# cut down to the 960 x 540 work area: the sign-in page shows its lowest control (the
# browser sign-in button) inside the window, and the month grid of December 2026, one of
# whose days holds seven lines, scrolls its weeks in a view inside the window. Screenshots
# of both. Needs an X display of 1920 x 1080 (ctest starts it so).
set -uo pipefail
program=$1
shots=$2/small_window
fixture=$3
faketime_lib=$4
source "$(dirname "$0")/flow_lib.sh"   # make_home, start_app, place, die, finish

at_scale_two() {  # ready
  start_app "$1" GDK_SCALE=2 TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME="@2026-12-16 10:00:00" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 || exit 1
  local size
  size=$(grep -oE 'window drawn [0-9]+ [0-9]+$' "$log" | tail -n1)
  [ "$size" = "window drawn 960 540" ] || die "the window is not 960 x 540 but ${size#window drawn }"
}

# Without an account the sign-in page opens.
home=$(mktemp -d)
homes=("$home")
trap 'kill "$pid" 2>/dev/null; rm -rf "${homes[@]}"' EXIT
log=$home/app.log
at_scale_two 'navigator root: /login settled$'
button_inside() {
  local x y w h
  read -r x y w h <<<"$(place login-google)" && [ -n "$h" ] && [ $((y + h)) -le 540 ]
}
eventually button_inside || die "the browser sign-in button lies outside the window: $(place login-google)"
import -window root "$shots/login_960x540.png"
kill "$pid"
wait "$pid" 2>/dev/null

# With a day of seven lines on 29 December the calendar opens on December 2026.
make_home "$fixture"
at_scale_two 'navigator root: / settled$'
# Weeks taller than the page keep their height and the table scrolls under the weekday
# band: the view that scrolls them lies inside the window, so the last week can be
# scrolled into it.
view_inside() {
  local end
  end=$(grep -oE 'page 0: [0-9]+ weeks end at [0-9]+, their view at [0-9]+, in a window 540 high$' "$log" |
    tail -n1 | sed -E 's/.* their view at ([0-9]+),.*/\1/')
  [ -n "$end" ] && [ "$end" -le 540 ]
}
eventually view_inside ||
  die "the month's view lies outside the window: $(grep -oE 'page 0: .*' "$log" | tail -n1)"
import -window root "$shots/grid_960x540.png"
finish small_window_fit
