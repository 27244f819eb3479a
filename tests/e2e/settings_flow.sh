#!/usr/bin/env bash
# The settings dialog end to end on the real program with a Chinese store: the side bar's
# settings button opens the account page; calendar settings (floating months, 6 rows,
# Sunday first, lunar off, text size 20), cell text size 18, dark Pink theme, English from
# the other settings (Sunday kept; Wednesday, then English again: Sunday), then quit and
# restart: everything kept. Clicks go to the rectangles the widgets log. Screenshots of
# every step go to <shots>/settings. Needs an X display (make test runs under Xvfb).
set -uo pipefail
program=$1
shots=$2/settings
fixture=$3
fail=0
die() { echo "FAIL: $*"; fail=1; }
# Every click waits for its answer (a settled route, a shown or closed list, a stored value)
# instead of a fixed pause.
click_pause=0
source "$(dirname "$0")/flow_lib.sh"   # start_app, click, click_place, confirm

start() {  # home run -> sets pid, wid, log
  local home=$1
  log=$home/app-$2.log
  start_app 'route (/|/login)$' LANG=C.UTF-8 || return 1
  resize 1400 1160
}
shot() { import -window root "$shots/$1.png"; }
# Waits until the log holds a line matching $1 (a grep -E pattern) after line $2.
await() { logged_since "$2" "$1"; }
mark() { wc -l <"$log"; }
item() {  # pane item $1, waits for its route $2
  local m; m=$(mark)
  click_place "settings item $1"
  await "navigator 2: route $2\$" "$m" || die "item $1 did not show $2"
  settled "$m" "$2"
}
# Waits until the drop-down list opened after line $1 is placed and faded in.
list_shown() { await 'dialog [0-9]+ shown: dropdown$' "$1"; }
# Waits until the drop-down list opened after line $1 has closed.
list_closed() { await 'dialog [0-9]+ closed: dropdown$' "$1" || die "the list did not close"; }
choose() {  # drop-down of row $1, entry $2; sets `picked`
  local m; m=$(mark)
  click_place "setting row $1" 30
  await "dropdown entry $2 at" "$m" || { die "row $1 opened no list"; return 1; }
  list_shown "$m" || { die "row $1's list never showed"; return 1; }
  picked=$(mark)
  click_place "dropdown entry $2"
  list_closed "$m"
}
# Waits until the page built again for the last choice has laid out its row $1. The page
# is built anew a loop turn or two after the list closed: a click sent before lands on the
# previous build's row, which may still be disabled (six rows before floating months) or
# go before the button is released.
relaid() { await "setting row $1 at" "$picked" || die "the page was not built again for the choice before row $1"; }
choose_by_keys() {  # drop-down of row $1, $2 steps down from the current entry, Enter
  local m; m=$(mark)
  click_place "setting row $1" 30
  await "dropdown entry 0 at" "$m" || { die "row $1 opened no list"; return 1; }
  list_shown "$m" || { die "row $1's list never showed"; return 1; }
  for _ in $(seq "$2"); do xdotool key --window "$wid" Down; done
  xdotool key --window "$wid" Return
  list_closed "$m"
}
stored() {  # key -> its stored JSON value
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(json.dumps(d.get(sys.argv[2])))' \
    "$home/Documents/Moravin/MoravinStorage.gs" "$1"
}
# The store is written a loop turn or more after the change: polled.
stored_is() { got=$(stored "$1"); [ "$got" = "$2" ]; }
expect() {  # key value-as-json what
  eventually stored_is "$1" "$2" && say "ok: $3" || die "$3: $1 is $got, not $2"
}

home=$(mktemp -d)
mkdir -p "$home/Documents/Moravin"
cp "$fixture" "$home/Documents/Moravin/item_table.box"
printf '{"current_language":"zh_CN"}' >"$home/Documents/Moravin/MoravinStorage.gs"
chmod 600 "$home/Documents/Moravin/MoravinStorage.gs"
if start "$home" first; then
  shot settings_home_before
  height=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[2]}')
  m=$(mark)
  click 30 $((height - 42))   # the side bar's settings button
  await 'navigator 2: route /accountset$' "$m" && say "ok: the settings button opens the account page" ||
    die "the settings button did not open the account page"
  settled "$m" /accountset
  shot settings_account

  # Calendar (Chinese rows): 0 months, 1 rows, 5 text size, 9 lunar, 15 first weekday.
  item 2 /calendarset
  choose 0 1 && relaid 1     # floating months, which enables the rows below
  choose 1 5 && relaid 15    # 6 rows
  choose 15 6 && relaid 9    # Sunday
  m=$(mark)
  click_place "setting row 9" 30   # lunar off
  await 'setting row 9 at' "$m"    # laid out again with the switch off
  choose_by_keys 5 5         # 15 -> 20
  shot settings_calendar_zh_light
  expect calendar_disp_month 1 "floating months stored"
  expect calendar_max_row 6 "six rows stored"
  expect calendar_start_day_of_week 7 "Sunday stored"
  expect calendar_show_lunar false "lunar off stored"
  expect calendar_text_size 20 "text size 20 stored"

  item 3 /cellset
  choose_by_keys 1 4         # 14 -> 18
  expect cell_text_size 18 "cell text size 18 stored"
  shot settings_cell_zh_light

  item 1 /theme
  m=$(mark)
  click_place "setting row 2"      # dark: the page is built again in the new theme
  await 'navigator 2: route /theme$' "$m" && settled "$m" /theme
  p=$(place "setting row 3"); read -r x y w h <<<"$p"
  m=$(mark)
  click $((x + w * 3 / 8)) $((y + 30))   # Pink: first row, second of four
  await 'navigator 2: route /theme$' "$m" && settled "$m" /theme
  expect theme_mode '"dark"' "dark mode stored"
  expect theme_color_mode 2 "Pink stored"
  shot settings_theme_zh_dark

  item 4 /otherset
  m=$(mark)
  choose 0 1                 # English
  await 'navigator 2: route /otherset$' "$m" || die "the language switch did not rebuild the dialog"
  settled "$m" /otherset
  expect current_language '"en"' "English stored"
  expect calendar_start_day_of_week 7 "English keeps Sunday"
  shot settings_other_en_dark

  # In English the calendar page has no lunar, solar-term and holiday rows: first weekday is 12.
  item 2 /calendarset
  choose 12 2                # Wednesday
  expect calendar_start_day_of_week 3 "Wednesday stored"
  item 4 /otherset
  choose 0 1                 # English again
  expect calendar_start_day_of_week 7 "English again resets to Sunday"
  shot settings_other_en_again

  # Quit through the dialog's close button, the caption's close and the confirmation.
  m=$(mark)
  click_place "settings close"
  await 'dialog [0-9]+ closed: common' "$m" || die "the dialog's close button did not close it"
  width=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')
  shot settings_home_after
  m=$(mark)
  click $((width - 23)) 15
  await 'alert actions at' "$m" || die "close did not ask"
  await 'dialog [0-9]+ drawn: alert$' "$m"
  confirm
  eventually gone
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
fi

# Restart: everything kept, the window in English and dark.
if start "$home" restart; then
  m=$(mark)
  click 30 $((height - 42))
  await 'navigator 2: route /accountset$' "$m" || die "settings did not open after the restart"
  settled "$m" /accountset   # its pane laid out: the items' places are logged
  item 4 /otherset
  shot settings_after_restart
  for kv in "calendar_disp_month 1" "calendar_max_row 6" "calendar_start_day_of_week 7" "calendar_show_lunar false" \
    "calendar_text_size 20" "cell_text_size 18" 'theme_mode "dark"' "theme_color_mode 2" 'current_language "en"'; do
    read -r k v <<<"$kv"
    expect "$k" "$v" "$k kept after the restart"
  done
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
fi
cp "$home"/app-*.log "$shots/" 2>/dev/null; rm -rf "$home"
[ "$fail" = 0 ] && say "settings flow passed" || exit 1
