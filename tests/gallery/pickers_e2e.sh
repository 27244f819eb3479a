#!/usr/bin/env bash
# The pickers and colour dialogs of the component gallery end to end, English light and
# Simplified Chinese dark (Korean for the date flyout): a date flyout by keyboard (Down,
# Tab to confirm, Enter) and by mouse (a click on the next row, confirm); Escape and a
# click outside report nothing; the time flyout by mouse; the date sheet by the mouse
# wheel; the custom repeat and reminder dialogs confirmed as opened; "007" typed as a
# count; a drag over the custom colour palette. Screenshots go to <shots>/pickers.
# Needs an X display.
set -uo pipefail
gallery=$1
shots=$2/pickers
mkdir -p "$shots"
fail=0
say() { echo "$*"; }
die() { say "FAIL: $*"; fail=1; }

start() {  # page theme lang -> pid wid log
  page=$1
  home=$(mktemp -d)
  log=$home/gallery.log
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config G_MESSAGES_DEBUG=moravin \
    "$gallery" --page "$1" --theme "$2" --lang "$3" >"$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name 'gallery' | head -n1)
  [ -n "$wid" ] || { die "no gallery window for $1"; return 1; }
  # Laid out, then drawn: the first screenshot shows the page.
  for _ in $(seq 300); do grep -q "^pos " "$log" && grep -q "^drawn " "$log" && break; sleep 0.1; done
}
stop() { cp "$log" "$shots/gallery-$page-$tag.log" 2>/dev/null; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"; }
shot() { import -window root "$shots/$1.png"; }
mark() { wc -l <"$log"; }
# Waits for a line matching $1 (grep -E) after line $2. Bounded only so that a real failure
# ends: a busy machine may take seconds to answer.
await() {  # pattern after-line
  for _ in $(seq 300); do tail -n +"$(($2 + 1))" "$log" | grep -qE "$1" && return 0; sleep 0.1; done
  return 1
}
click() {  # a gallery button by name
  local xy; xy=$(grep "^pos $1 " "$log" | tail -n1 | cut -d' ' -f3,4)
  [ -n "$xy" ] || { die "no place logged for $1"; return 1; }
  xdotool mousemove --window "$wid" $xy click 1
}
# Clicks a gallery button that opens a flyout and waits until the flyout is placed and faded
# in (keys then reach its first column).
flyout() {  # name after-line
  click "$1" && await 'dialog [0-9]+ shown: flyout$' "$2"
}
# Waits until a picker column moved by a key, a click or the wheel after line $1 came to
# rest on its new row: a confirm before that would report the old one.
rested() { await 'picker column settled on ' "$1"; }
# "x y w h" of the last "<what> at ..." line after line $2 (with "left": the leftmost of
# those laid out at the same height as the last one, i.e. of the final layout).
place() {
  local lines; lines=$(tail -n +"$(($2 + 1))" "$log" | grep -oE "$1 at [0-9-]+ [0-9-]+ [0-9]+ [0-9]+$" |
    grep -oE '[0-9-]+ [0-9-]+ [0-9]+ [0-9]+$')
  if [ "${3:-}" = left ]; then
    local y; y=$(tail -n1 <<<"$lines" | cut -d' ' -f2)
    awk -v y="$y" '$2 == y' <<<"$lines" | sort -n -k1,1 | head -n1
  else
    tail -n1 <<<"$lines"
  fi
}
click_in() {  # what after-line [dy]: the middle of the last place, dy below it
  local p; p=$(place "$1" "$2") || true
  [ -n "$p" ] || { die "no place for $1"; return 1; }
  read -r x y w h <<<"$p"
  xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2 + ${3:-0})) click 1
}
# The layer opened after line $2 closed and reported nothing: no line matching $1 after
# line $2. A report comes with the close; the short pause after it covers one that a
# faulty picker would make a loop turn later (nothing is logged for its absence).
quiet() { await 'dialog [0-9]+ closed: ' "$2" && sleep 0.2 && ! tail -n +"$(($2 + 1))" "$log" | grep -qE "$1"; }

for variant in "light en" "dark zh_CN"; do
  set -- $variant
  theme=$1 lang=$2 tag="${1}_$2"
  if start pickers "$theme" "$lang"; then
    shot "pickers_page_$tag"
    # The date flyout by keyboard: focus starts in the first column.
    m=$(mark); flyout date "$m" || die "date flyout did not open ($tag)"
    xdotool key Down
    rested "$m" || die "the date flyout's first column did not move on Down ($tag)"
    shot "date_flyout_$tag"
    xdotool key Tab Tab Tab Tab Return
    # English puts the day first (31 wraps to 1), Chinese the year (2024 to 2025).
    if [ "$lang" = en ]; then want='^date 2024-01-01 09:30$'; else want='^date 2025-01-31 09:30$'; fi
    await "$want" "$m" && say "ok: date by keyboard ($tag)" || die "date by keyboard did not report ${want} ($tag)"
    # Escape and a click outside report nothing.
    m=$(mark); flyout date "$m" || die "date flyout did not open again ($tag)"
    xdotool key Down
    rested "$m" || die "the date flyout's first column did not move on Down ($tag)"
    xdotool key Escape
    quiet '^date ' "$m" && say "ok: Escape reports nothing ($tag)" || die "Escape reported a date ($tag)"
    m=$(mark); flyout date "$m" || die "date flyout did not open a third time ($tag)"
    xdotool mousemove --window "$wid" 760 560 click 1
    quiet '^date ' "$m" && say "ok: a click outside reports nothing ($tag)" || die "a click outside reported ($tag)"
    # The month flyout by mouse: the row under the first column's centre, then confirm.
    m=$(mark); flyout month "$m" || die "month flyout did not open ($tag)"
    p=$(place "picker column" "$m" left); read -r x y w h <<<"$p"
    xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2 + 40)) click 1
    rested "$m" || die "the month flyout's column did not move to the clicked row ($tag)"
    click_in "picker confirm" "$m"
    if [ "$lang" = en ]; then want='^month 2024-02-29 09:30$'; else want='^month 2025-01-31 09:30$'; fi
    await "$want" "$m" && say "ok: month by mouse ($tag)" || die "month by mouse did not report ${want} ($tag)"
    # The time flyout by mouse: one hour on.
    m=$(mark); flyout time "$m" || die "time flyout did not open ($tag)"
    p=$(place "picker column" "$m" left); read -r x y w h <<<"$p"
    xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2 + 40)) click 1
    rested "$m" || die "the time flyout's column did not move to the clicked row ($tag)"
    shot "time_flyout_$tag"
    click_in "picker confirm" "$m"
    await '^time 2024-01-31 10:30$' "$m" && say "ok: time by mouse ($tag)" || die "time by mouse did not report 10:30 ($tag)"
    # The date sheet by the mouse wheel: one notch down on the first wheel.
    m=$(mark); click sheet
    await 'bottom sheet shown$' "$m" || die "the date sheet did not open ($tag)"
    p=$(place "picker column" "$m" left); read -r x y w h <<<"$p"
    xdotool mousemove --window "$wid" $((x + w / 2)) $((y + h / 2)) click 5
    rested "$m" || die "the date sheet's wheel did not turn ($tag)"
    shot "date_sheet_$tag"
    click_in "picker confirm" "$m"
    await '^sheet ' "$m" || die "the sheet reported nothing ($tag)"
    tail -n +"$((m + 1))" "$log" | grep -qE '^sheet 2024-01-31' && die "the wheel did not move the sheet ($tag)"
    # The custom repeat and reminder dialogs, confirmed as they open.
    m=$(mark); click repeat
    await 'dialog [0-9]+ drawn: ' "$m" || die "the repeat dialog did not open ($tag)"
    shot "repeat_dialog_$tag"
    click_in "picker confirm" "$m"
    await '^repeat 0 1 \[1,3\]$' "$m" && say "ok: repeat dialog ($tag)" || die "the repeat dialog reported wrongly ($tag)"
    m=$(mark); click reminder
    await 'dialog [0-9]+ drawn: ' "$m" || die "the reminder dialog did not open ($tag)"
    shot "reminder_dialog_$tag"
    click_in "picker confirm" "$m"
    await '^reminder 1 9 0$' "$m" && say "ok: reminder dialog ($tag)" || die "the reminder dialog reported wrongly ($tag)"
    # "007" typed as a count.
    m=$(mark); click count
    await 'dialog [0-9]+ drawn: ' "$m" || die "the count dialog did not open ($tag)"
    # The field does not take the focus when the dialog opens: it is clicked. A leading
    # zero typed into an empty field would be put back to "1" at once, so the zeros go in
    # front of the 7, as a user corrects a count.
    click_in "count field" "$m"
    xdotool key ctrl+a
    xdotool type --delay 40 '7'
    xdotool key Home
    xdotool type --delay 40 '00'
    sleep 0.3   # for the screenshot only: the typed digits are not logged
    shot "count_dialog_$tag"
    xdotool key Return
    await '^count 7$' "$m" && say "ok: 007 counts 7 ($tag)" || die "007 did not count 7 ($tag)"
    stop
  fi
  if start colors "$theme" "$lang"; then
    m=$(mark); click palette
    await 'dialog [0-9]+ drawn: ' "$m" || die "the palette dialog did not open ($tag)"
    shot "palette_dialog_$tag"
    xdotool key Escape
    quiet '^palette ' "$m" || die "Escape picked a colour ($tag)"
    m=$(mark); click custom
    await 'dialog [0-9]+ drawn: ' "$m" && await 'color palette at' "$m" || die "the custom colour dialog did not open ($tag)"
    p=$(place "color palette" "$m"); read -r x y w h <<<"$p"
    xdotool mousemove --window "$wid" $((x + 10)) $((y + 10)) mousedown 1
    for i in 1 2 3 4 5 6; do xdotool mousemove --window "$wid" $((x + 10 + i * w / 8)) $((y + 10 + i * h / 10)); sleep 0.05; done
    xdotool mouseup 1
    await '^custom working ' "$m" && say "ok: the palette drag reports working colours ($tag)" ||
      die "the palette drag reported nothing ($tag)"
    shot "custom_color_$tag"
    stop
  fi
done

# Korean: the date flyout's column order and month names.
tag=light_ko
if start pickers light ko; then
  m=$(mark); flyout date "$m" || die "date flyout did not open (Korean)"
  shot date_flyout_light_ko
  xdotool key Escape
  stop
fi
[ "$fail" = 0 ] && say "pickers flow passed" || exit 1
