#!/usr/bin/env bash
# The main window at its smallest on the real program: shown at 1024 x 768 (its minimum),
# the month pager's neighbouring pages are not drawn over the side bar, neither at first
# nor after a page turn and the Home key's slide back, and the window keeps its size
# through both and through the switches to the list and back. Needs an X display.
set -uo pipefail
program=$1
shots=$2/window
fixture=$3
source "$(dirname "$0")/flow_lib.sh"   # make_home, launch, resize, drawn, die, finish

make_home "$fixture"
launch
resize 1024 768

# The side bar's left edge (x 2-7: the avatar and the tab pictures stand further in) is
# light from the top to the bottom in the light theme; the neighbouring page's weekday
# names, drawn across it, are grey.
# The window read now, into screenshot `name`; its darkest edge pixel stays in `darkest`.
edge_plain() {  # name
  import -window "$wid" "$shots/$1.png"
  darkest=$(convert "$shots/$1.png" -crop 6x700+2+40 +repage -colorspace gray -format '%[fx:int(255*minima)]' info:)
  [ "$darkest" -ge 200 ]
}
sidebar_plain() {  # name
  edge_plain "$1" || die "$1: the pager drew over the side bar (a pixel of grey $darkest at its edge)"
}

sidebar_plain window_fit_1024
m=$(mark)
xdotool key --window "$wid" Page_Down
logged_since "$m" "home grid offset 1" || die "Page Down did not turn the page"
m=$(mark)
xdotool key --window "$wid" Home
logged_since "$m" "home grid offset 0" || die "Home did not come back to today"
logged_since "$m" "home title " || die "the title did not follow the slide back"
# The pager logs its offset as the slide ends; the frame at rest is painted after that, so
# the edge is read until it shows it (a pager that draws over the side bar at rest never does).
eventually edge_plain window_fit_1024_home ||
  die "window_fit_1024_home: the pager drew over the side bar (a pixel of grey $darkest at its edge)"
size=$(xdotool getwindowgeometry "$wid" | grep -oE '[0-9]+x[0-9]+$')
[ "$size" = 1024x768 ] || die "the window changed its own size to $size after the page turns"
# The home menu's view switch (its third entry, by keys) to the list and back keeps it too.
for view in list grid; do
  m=$(mark)
  click_place "home menu"
  dialog_drawn "$m" menu
  m=$(mark)
  xdotool key --window "$wid" Down Down Return
  logged_since "$m" 'dialog [0-9]+ closed: menu$' || die "the menu did not take the switch to the $view"
  logged_since "$m" "home title " || die "the title did not follow the switch to the $view"
  # The switched view's title is placed once its frame is on the screen (the window's size
  # asked for with it, too).
  logged_since "$m" "home-title at " || die "the $view's title was never on the screen"
  size=$(xdotool getwindowgeometry "$wid" | grep -oE '[0-9]+x[0-9]+$')
  [ "$size" = 1024x768 ] || die "the window changed its own size to $size after the switch to the $view"
done
finish window_fit
