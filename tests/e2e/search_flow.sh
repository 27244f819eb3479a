#!/usr/bin/env bash
# Search end to end on a seeded store at a fixed day (2024-03-20): the home menu opens the
# search dialog, a typed word lists its cards with the word marked in yellow, a day card
# opens the day editor of its date, an event card opens the editor of its kind, a word
# without match shows the empty state and the close button closes the dialog. The whole
# walk runs in light English; dark English and Chinese (light and dark, Chinese query)
# only search and close. Screenshots go to the given folder. Needs an X display.
set -uo pipefail
program=$1
seed=$2
shots=$3
faketime_lib=$4
mkdir -p "$shots"
fail=0
die() { echo "FAIL: ${name:-}: $*"; fail=1; }
export TZ=Asia/Shanghai

# Every click waits for the program's answer (a drawn or closed layer, a search logged)
# and every screenshot a check reads is taken again until it shows what is checked.
click_pause=0 shot_pause=0
source "$(dirname "$0")/flow_lib.sh"   # start_app, await, shot, click, click_place
# Window point inside result card n as the list last logged it ("search cards at x y w: i:top ...").
card_at() {
  local line x y w top
  line=$(grep -o 'search cards at .*' "$log" | tail -1)
  read -r _ _ _ x y w _ <<<"$line"
  top=$(grep -oE " $1:[0-9-]+" <<<"$line" | cut -d: -f2)
  [ -n "$top" ] || return 1
  echo "$((x + ${w%%:*} / 2)) $((y + top + 20))"
}
# Types a query. A character the keyboard map lacks goes in through the toolkit's
# Ctrl+Shift+U code entry: `xdotool type` would bind it to a spare key for the press only,
# and a program busy when the binding is undone reads that key as nothing.
type_query() {
  local LC_ALL=C.UTF-8 text=$1 c i   # characters, not bytes
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [[ $c == [[:print:]] && $(printf '%d' "'$c") -lt 128 ]]; then
      xdotool type --delay 60 "$c"
    else
      xdotool key --delay 60 ctrl+shift+u $(printf '%x' "'$c" | sed 's/./& /g') space
    fi
  done
}
# Pure yellow pixels in a screenshot: only the marks use that colour.
yellow() { convert "$shots/$1.png" -fill black +opaque '#FFFF00' -fill white -opaque '#FFFF00' -format '%[fx:int(mean*w*h)]' info:; }
# Whether a screenshot taken now shows marks (more than 50 yellow pixels) / none: the cards
# are painted a frame after the search logged them.
marked() { shot "$1"; [ "$(yellow "$1")" -gt 50 ]; }
unmarked() { shot "$1"; [ "$(yellow "$1")" -eq 0 ]; }

run() {  # name language theme query expected-counts [walk]
  name=$1
  local language=$2 theme=$3 query=$4 expected=$5 walk=${6:-}
  home=$(mktemp -d)
  "$seed" "$home/Documents" || { die "seeding failed"; return; }
  printf '{"current_language":"%s","theme_mode":"%s"}' "$language" "$theme" >"$home/Documents/Moravin/MoravinStorage.gs"
  log=$home/app.log
  start_app 'route /$' LD_PRELOAD="$faketime_lib" FAKETIME="@2024-03-20 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 ||
    return
  await 'home menu at'
  settled 0 / || return

  local m
  m=$(mark)
  click_place 'home menu'
  dialog_drawn "$m" menu || return
  [ -n "$walk" ] && shot "${name}_menu"
  m=$(mark)
  click_place 'home menu item 0'   # Search
  dialog_drawn "$m" common || return
  await 'search close at'
  shot "${name}_open"
  grep -q 'search cards at' "$log" && die "cards before any query"

  await 'search query focused'   # keys typed before would go nowhere
  type_query "$query"
  await "search: $expected\$"
  await 'search cards at'
  eventually marked "${name}_results" || die "no marked word on the cards"

  if [ -n "$walk" ]; then
    local events pos
    events=${expected%% *}
    # The first day card follows the event cards: the latest day holding the word.
    if pos=$(card_at "$events"); then
      m=$(mark)
      click $pos
      logged_since "$m" 'day editor card for 2024-03-12' || die "the day card opened no editor of its day"
      dialog_drawn "$m" common
      shot "${name}_day_editor"
      m=$(mark)
      click 20 20   # outside the editor's card: it saves and closes
      dialog_closed "$m" common
    else
      die "no day card in view"
    fi
    # The first event card is the reminder.
    if pos=$(card_at 0); then
      m=$(mark)
      click $pos
      logged_since "$m" 'event editor of kind 2 for event-20240301-090000-000-0 on 2024-03-20' ||
        die "the event card opened no reminder editor"
      dialog_drawn "$m" common
      shot "${name}_event_editor"
      m=$(mark)
      xdotool key Escape   # as the editor's close cross: closed, nothing saved
      dialog_closed "$m" common
    else
      die "no event card in view"
    fi

    local x y w h
    read -r x y w h <<<"$(place 'search close')"
    click $((x - 120)) $((y + h / 2))   # the query field, left of the close button
    xdotool key ctrl+a
    xdotool type --delay 60 "zebra"
    await 'search: 0 events, 0 days$'
    eventually unmarked "${name}_no_results" || die "marks with no results"
  fi

  m=$(mark)
  click_place 'search close'
  dialog_closed "$m" common
  [ -n "$walk" ] && shot "${name}_closed"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ $fail -ne 0 ] && { echo "--- $name log"; grep -E 'search|dialog|editor|WARN|CRIT' "$log" | tail -n 40; }
  rm -rf "$home"
}

run en_light en light tea '3 events, 2 days' walk
run en_dark en dark tea '3 events, 2 days'
run zh_light zh_CN light 茶 '1 events, 1 days'
run zh_dark zh_CN dark 茶 '1 events, 1 days'
[ $fail -eq 0 ] && echo "search flow ok"
exit $fail
