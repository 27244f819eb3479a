#!/usr/bin/env bash
# The home tab end to end on the real program, on a fixed day (faketime, TZ, LANG) with
# seeded day cards on that day and the day before: next and previous, Page Down/Up, Home, the mouse wheel and a
# month picked in the title move the month pager (the page and the title follow); the home
# menu switches to the list with today's card on top, the sort button turns the order
# round, a card opens the day editor, and the menu switches back. Then a Chinese dark run
# for the screenshots. Clicks go to the rectangles the widgets log; screenshots go to
# <shots>/home. Needs an X display (make test runs under Xvfb).
set -uo pipefail
program=$1
shots=$2/home
fixture=$3
fail=0
die() { echo "FAIL: $*"; fail=1; }
# Every click waits for its answer (a logged page, title, layer or layout) instead of a
# fixed pause.
click_pause=0
source "$(dirname "$0")/flow_lib.sh"   # start_app, click, click_place
# The clock library itself rather than the faketime wrapper, so the window's process is ours.
faketime_lib=$4
[ -r "$faketime_lib" ] || { say "FAIL: libfaketime missing (scripts/install-deps)"; exit 1; }
export TZ=Asia/Shanghai

start() {  # home run-name -> sets pid, wid, log
  local home=$1
  log=$home/app-$2.log
  start_app 'home grid offset|home title ' LANG=C.UTF-8 \
    LD_PRELOAD="$faketime_lib" FAKETIME="@2024-03-06 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 || return 1
  resize 1200 900
}
shot() { import -window root "$shots/$1.png"; }
mark() { wc -l <"$log"; }
# Waits until the log holds a line matching $1 (a grep -E pattern) after line $2.
await() { logged_since "$2" "$1"; }
key() { xdotool key --window "$wid" "$@"; }
# Runs "$2..." and checks that the pager settles on offset $1 and the title reads $3.
expect_page() {
  local offset=$1 title=$2 what=$3 m; shift 3
  m=$(mark)
  "$@"
  await "home grid offset $offset\$" "$m" || { die "$what: no move to offset $offset"; return 1; }
  await "home title $title\$" "$m" || die "$what: the title is not $title"
  say "ok: $what"
}

home=$(mktemp -d)
mkdir -p "$home/Documents/Moravin"
cp "$fixture" "$home/Documents/Moravin/item_table.box"
printf '{"current_language":"en","theme_mode":"light"}' >"$home/Documents/Moravin/MoravinStorage.gs"
chmod 600 "$home/Documents/Moravin/MoravinStorage.gs"
if start "$home" en; then
  grep -q 'home title Mar 2024$' "$log" || die "the title does not show March 2024"
  shot home_e2e_grid_en_light
  expect_page 1 "Apr 2024" "next" click_place home-next
  expect_page 0 "Mar 2024" "previous" click_place home-previous
  expect_page 1 "Apr 2024" "Page Down" key Page_Down
  expect_page 2 "May 2024" "Page Down again" key Page_Down
  expect_page 1 "Apr 2024" "Page Up" key Page_Up
  expect_page 0 "Mar 2024" "Home" key Home
  # The wheel over the grid: one page a notch.
  xdotool mousemove --window "$wid" 600 500
  expect_page 1 "Apr 2024" "wheel down" xdotool click 5
  expect_page 0 "Mar 2024" "wheel up" xdotool click 4

  # The title's month picker: the first column (months) one down, then confirm.
  m=$(mark)
  click_place home-title
  await 'dialog [0-9]+ shown: flyout$' "$m" || die "the title opened no picker"
  key Down
  await 'picker column settled on ' "$m" || die "Down did not move the title picker's months"
  shot home_e2e_title_picker_en_light
  m=$(mark)
  expect_page 1 "Apr 2024" "a month picked in the title" click_place "picker confirm"
  # The picker goes a loop turn after its confirm: a click before then would reach it.
  await 'dialog [0-9]+ closed: flyout$' "$m" || die "the title's picker stayed open"

  # The menu: two down to "List View", Enter.
  m=$(mark)
  click_place "home menu"
  await 'dialog [0-9]+ opened: menu' "$m" || die "the menu did not open"
  await 'dialog [0-9]+ drawn: menu$' "$m"
  shot home_e2e_menu_en_light
  m=$(mark)
  key Down Down Return
  await 'home list: 2 cards, first 2024-03-06$' "$m" && say "ok: the list shows today's card on top" ||
    die "the list did not show today's card on top"
  await 'home title Mar 6, 2024$' "$m" || die "the list's title is not today"
  await 'home-list at ' "$m"   # laid out
  shot home_e2e_list_en_light

  m=$(mark)
  click_place home-sort
  await 'home list: [0-9]+ cards, first 2024-03-05$' "$m" || die "sort did not put the older day first"
  first=$(grep -oE 'home list: [0-9]+ cards, first .*$' "$log" | tail -1 | awk '{print $NF}')
  [ "$first" = 2024-03-05 ] && say "ok: sort puts the older day first" || die "sort left $first first"
  m=$(mark)
  click_place home-sort
  await 'home list: 2 cards, first 2024-03-06$' "$m" && say "ok: sort again puts today first" ||
    die "the second sort did not put today first"
  await 'home-sort at ' "$m"   # the sorted list laid out: its top card takes the click

  # The top card opens the day editor over the list.
  read -r lx ly lw lh <<<"$(place home-list)"
  m=$(mark)
  click $((lx + lw / 2)) $((ly + 30))
  await 'home list opens 2024-03-06$' "$m" && say "ok: today's card opens its day" || die "the top card opened nothing"
  await 'dialog [0-9]+ opened' "$m" || die "no editor card opened"
  await 'dialog [0-9]+ drawn: ' "$m"
  shot home_e2e_list_editor_en_light
  m=$(mark)
  key Escape
  await 'dialog [0-9]+ closed' "$m" || die "Escape did not close the editor card"

  # Back to the month grid by the menu.
  m=$(mark)
  click_place "home menu"
  await 'dialog [0-9]+ opened: menu' "$m" || die "the menu did not open in the list"
  await 'dialog [0-9]+ drawn: menu$' "$m"
  m=$(mark)
  key Down Down Return
  await 'home title Mar 2024$' "$m" && say "ok: the menu switches back to the grid" || die "no way back to the grid"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
fi
cp "$home"/app-*.log "$shots/" 2>/dev/null; rm -rf "$home"

# Chinese and dark: the same screens for a look.
home=$(mktemp -d)
mkdir -p "$home/Documents/Moravin"
cp "$fixture" "$home/Documents/Moravin/item_table.box"
printf '{"current_language":"zh_CN","theme_mode":"dark"}' >"$home/Documents/Moravin/MoravinStorage.gs"
chmod 600 "$home/Documents/Moravin/MoravinStorage.gs"
if start "$home" zh; then
  shot home_e2e_grid_zh_dark
  m=$(mark)
  click_place "home menu"
  await 'dialog [0-9]+ opened: menu' "$m" || die "the menu did not open (Chinese)"
  await 'dialog [0-9]+ drawn: menu$' "$m"
  shot home_e2e_menu_zh_dark
  m=$(mark)
  key Down Down Return
  await 'home list: 2 cards, first 2024-03-06$' "$m" || die "the Chinese list did not show today's card on top"
  await 'home-list at ' "$m"   # laid out
  shot home_e2e_list_zh_dark
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
fi
cp "$home"/app-*.log "$shots/" 2>/dev/null; rm -rf "$home"
[ "$fail" = 0 ] && say "home flow passed" || exit 1
