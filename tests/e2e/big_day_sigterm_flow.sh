#!/usr/bin/env bash
# SIGTERM with a big day's card open ends the program with the card saved: for a day of
# 10,000 lines and one of a single 200,000-character line (each today, on a fixed day), the
# signal comes once while the card is still being opened, once after two letters were
# typed into it, and once right after a tap outside the card began its save (the card
# formats a big day off the window's turn; the signal may come before or after the tap is
# handled, and the letters must be stored either way). The program must end, the stored day must be whole, with the letters when
# they were typed. How long each end and each card's opening took is printed (no limit is asserted: speed is
# measured in the benchmarks). Screenshots go to the given folder. Needs an X display.
set -uo pipefail
program=$1
seed=$2
shots=$3
faketime_lib=$4
click_pause=0 shot_pause=0
source "$(dirname "$0")/flow_lib.sh"
export TZ=Asia/Shanghai
# Tuesday 10 March 2026 in the 1280 x 800 window: the third column of the second week.
cellX=495; cellY=330
# On the barrier, beside the card the tap opens.
outsideX=1200; outsideY=760

# A day's text (JSON-escaped, as `latest` gives it) without its time stamps (a saved line
# may take a new one) and with `typed` taken out once.
without() {  # typed
  python3 -c '
import re, sys
text = re.sub(r"\[tsp:[0-9]+\]", "", sys.stdin.read())
print(text.replace(sys.argv[1], "", 1) if sys.argv[1] else text, end="")' "$1"
}

# The card's time from the tap to its first frame, by the program's own log: the debug
# line of the tap and the card's "drawn" line after line `from`, in milliseconds.
open_ms() {  # from
  tail -n +"$(($1 + 1))" "$log" | grep -E 'day editor card for|dialog [0-9]+ drawn: position' | head -n2 |
    grep -oE '[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}' |
    awk -F'[:.]' '{ t = (($1 * 60 + $2) * 60 + $3) * 1000 + $4; if (NR == 1) a = t; else print t - a }'
}

# Sends SIGTERM and waits until the program has gone; prints how long that took.
terminate() {  # what
  local t0 t1
  t0=$(date +%s%N)
  kill -TERM "$pid"
  eventually gone || { die "$1: SIGTERM did not end the program"; kill -KILL "$pid"; return 1; }
  t1=$(date +%s%N)
  say "$1: ended $(((t1 - t0) / 1000000)) ms after SIGTERM (load $(cut -d' ' -f1 /proc/loadavg))"
}

start() { launch_on_fixed_day; }

run() {  # shape
  local shape=$1 original m
  home=$(mktemp -d)
  homes+=("$home")
  trap 'kill "$pid" 2>/dev/null; rm -rf "${homes[@]}"' EXIT
  box=$home/Documents/Moravin/item_table.box
  log=$home/app.log
  "$seed" "$home/Documents" 20260310 "$shape" >"$home/seeded" || { die "$shape: seeding failed"; return; }
  original=$(python3 -c 'import json, sys; print(json.dumps(sys.stdin.read())[1:-1], end="")' <"$home/seeded" | without "")
  [ "${#original}" -gt 100000 ] || { die "$shape: the seeded day is missing"; return; }
  seeded=$(md5sum <"$box")

  # While the card opens: the day is kept as it was (the unchanged text is not written).
  start
  click "$cellX" "$cellY"
  terminate "$shape, card opening" || return
  [ "$(md5sum <"$box")" = "$seeded" ] || [ "$(latest it_content | without "")" = "$original" ] ||
    die "$shape: the day changed when SIGTERM came during the opening"

  # With the card drawn and typed into: the letters are saved, nothing else changed. Tab
  # after them moves the focus, which the card logs once every key before it was handled.
  type_into() {  # letters
    start
    m=$(mark)
    click "$cellX" "$cellY"
    dialog_drawn "$m" position || return 1
    say "$shape: the card took $(open_ms "$m") ms from the tap to its first frame (load $(cut -d' ' -f1 /proc/loadavg))"
    shot "big_day_${shape}_open"
    m=$(mark)
    xdotool type --delay 40 "$1"
    xdotool key Tab
    logged_since "$m" "(window|dialog [0-9]+) focus: " || { die "$shape: the typed keys were never handled"; return 1; }
  }
  type_into zz || return
  terminate "$shape, typed into" || return
  [ "$(latest it_content | without zz)" = "$original" ] || die "$shape: the saved day is not the day with the typed letters"
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL\|BadAlloc' "$log" && die "$shape: errors in the log"

  # The letters are stored by now (the last run saved them): two more, then a tap outside
  # the card and the signal at once.
  type_into yy || return
  xdotool mousemove --window "$wid" "$outsideX" "$outsideY" click 1
  terminate "$shape, closed" || return
  [ "$(latest it_content | without zzyy)" = "$original" ] || die "$shape: the day saved as the card closed lacks the typed letters"
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL\|BadAlloc' "$log" && die "$shape: errors in the log"
}

run lines
run line
[ "$fail" -eq 0 ] && say "big day SIGTERM flow ok"
exit "$fail"
