#!/usr/bin/env bash
# Two devices of one account, both online against the local service and on one clock
# (faketime, from Tuesday 10 March 2026 09:00, Shanghai time), save one day within the
# same second: both open the day, each types a line of its own at the end, and the cards
# close one right after the other, the first device's first, then the other way round;
# a third round changes the first line on both ("seed" to "seedA" here, "seedB" there).
# The three rounds run with the cards closed at once while the service is held until both
# devices have begun their syncs (both uploads made from one version), at once, and a
# fifth of a second apart (the first save's push reaching the other device while it
# saves or while its card is open). Then the same for a note, through the note editor.
# Once the syncs have settled, every line stands on both devices and in the service,
# none twice, nothing else, in one order everywhere, and the lines of earlier rounds keep
# their order; a line both changed leaves both versions. MORAVIN_ROUNDS repeats the
# day's rounds. Screenshots go to the given folder. Needs an X display and a session bus.
# The sixth argument runs one part alone, each from its own sign-in, so the parts run side
# by side and each stays well inside a test's time on a busy machine: day_held,
# day_at_once, day_apart (the day's three rounds with the cards closed that way) or note;
# without it all run in turn.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
show_device=$5   # prints the records of a documents folder (tests/sync_device ... show)
part=${6:-all}
case $part in
  all) day_gaps=(held 0 0.2) ;;
  day_held) day_gaps=(held) ;;
  day_at_once) day_gaps=(0) ;;
  day_apart) day_gaps=(0.2) ;;
  note) day_gaps=() ;;
  *) echo "unknown part: $part" >&2; exit 2 ;;
esac
program=$runlocal
failed_shot=same_second_failed_$part
app_lines='route|sync|ws|note|dialog|WARN|CRIT|http'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
# One clock for both devices, so their saves carry the same second: an offset from the
# real time, where each "@" start would begin its own clock at its own start.
device_clock=$(($(date -d '2026-03-10 09:00:00' +%s) - $(date +%s)))
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"
rounds=${MORAVIN_ROUNDS:-1}
day=zqcal_mdays_20260310

# A record's lines without their markup (ids, stamps), one a line.
plain() { tr '|' '\n' <<<"$1" | sed -E 's/\[[a-z]+:[^]]*\]//g'; }
# The texts of the record on the service and on both devices, as `holders` reads them
# (the service first), are the same lines in the same order, and they are the expected
# lines, each once; the older lines keep the order they had (`order`: their last order).
# The texts read stay in `texts`.
agree() {  # word...
  local service text
  mapfile -t texts < <(holders)
  [ "${#texts[@]}" = 3 ] || return 1
  service=$(plain "${texts[0]}")
  for text in "${texts[@]:1}"; do [ "$(plain "$text")" = "$service" ] || return 1; done
  [ "$(sort <<<"$service")" = "$(printf '%s\n' "$@" | sort)" ] || return 1
  [ "$(grep -xF -f <(printf '%s\n' "${order[@]}") <<<"$service")" = "$(printf '%s\n' "${order[@]}")" ]
}
idle() {  # device: its last sync has ended
  local dlog
  eval "dlog=\$${1}_log"
  [ "$(grep -oE 'cloud sync button: [a-z]+' "$dlog" | tail -n1)" = 'cloud sync button: idle' ]
}
# Settled: both devices' syncs have ended and all three hold the lines. The stores are
# what is compared (the cards are closed), so what a device may still send is what the
# service already holds.
settled_with() { idle a && idle b && agree "$@"; }  # word...
settle() {  # what word...: waits until everything holds the words, else fails with what each holds
  local what=$1
  shift
  texts=()
  if ! wait_limit_s=60 eventually settled_with "$@"; then
    echo "service: ${texts[0]:-}"
    echo "device a: ${texts[1]:-}"
    echo "device b: ${texts[2]:-}"
    die "$what: the lines did not end the same everywhere (expected, in any order: $*; older lines in order: ${order[*]})"
  fi
  mapfile -t order < <(plain "${texts[0]}")
  echo "$what: ${order[*]}"
}

# The windows overlap, each 1280 x 800 on the 1600 x 1200 screen: the first at the top
# left, the second at the bottom right. A click outside a card near a window's left
# bottom corner lands on no other window, so both cards close without a raise between.
# `gap` "held": the clicks at once, with the service held (SIGSTOP) until both devices
# have saved and begun their syncs, so both uploads reach it made from the same version.
close_both() {  # first second gap x y tag: seconds between the clicks, the point outside each card, the dialogs' tag
  local w1 w2 m1 m2 log1 log2 service_pid=
  eval "w1=\$${1}_wid w2=\$${2}_wid log1=\$${1}_log log2=\$${2}_log"
  m1=$(wc -l <"$log1") m2=$(wc -l <"$log2")
  if [ "$3" = held ]; then
    service_pid=$(cat "$work/service/service.pid")
    kill -STOP "$service_pid"
  fi
  xdotool mousemove --window "$w1" "$4" "$5" click 1 sleep "${3/held/0}" mousemove --window "$w2" "$4" "$5" click 1
  if [ -n "$service_pid" ]; then
    log=$log1 logged_since "$m1" '[-]-> POST .*/index/' && log=$log2 logged_since "$m2" '[-]-> POST .*/index/'
    local sent=$?
    kill -CONT "$service_pid"
    [ "$sent" = 0 ] || die "the devices did not both begin a sync"
  fi
  log=$log1 logged_since "$m1" "dialog [0-9]+ closed: $6" || die "$1's card did not close"
  log=$log2 logged_since "$m2" "dialog [0-9]+ closed: $6" || die "$2's card did not close"
}
# Both devices' text typed into their open cards: keys first, then the text.
type_both() {  # keys textA textB
  local d text
  for d in a b; do
    use "$d"
    text=$2
    [ "$d" = b ] && text=$3
    # shellcheck disable=SC2086
    xdotool key --delay 40 $1
    xdotool type --delay 40 "$text"
  done
}
# One round on the open record of both devices (`open_card` opens it on a device), the
# cards closed `gap` seconds apart (or "held"), the first device's first. "lines": each
# adds a line of its own at the end (the record's prefix, the device's letter and the
# round's number); "same": each changes the first line, adding its letter: both versions
# must stay and the line they came from go.
round() {  # kind first gap what
  local second=b top i
  [ "$2" = a ] || second=a
  n=$((n + 1))
  for d in a b; do open_card "$d"; done
  if [ "$1" = lines ]; then
    type_both 'ctrl+End Return' "${prefix}A$n" "${prefix}B$n"
    words+=("${prefix}A$n" "${prefix}B$n")
  else
    type_both 'ctrl+Home End' A B
    top=${order[0]}
    for i in "${!words[@]}"; do [ "${words[$i]}" = "$top" ] && unset "words[$i]"; done
    words=("${words[@]}" "${top}A" "${top}B")
    order=("${order[@]:1}")   # its two new versions may stand in either order
  fi
  close_both "$2" "$second" "$3" "${close_at[@]}"
  local how="${3}s apart"
  [ "$3" = held ] && how="at once, both uploads held"
  settle "$4 $n, $1, $2 closing first, $how" "${words[@]}"
}

# Both devices signed in, their windows placed; the first gives the day its first line.
register a same_second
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
day_texts() {
  service_text 0 "$day" sContent
  device_records a | sed -n "s/^day $day //p"
  device_records b | sed -n "s/^day $day //p"
}
reader=day_texts
holders() { "$reader"; }
open_card() { use "$1" && open_day 2 2; }
close_at=(150 760 position)
order=()

# At once with the service held until both devices have begun their syncs (the second
# upload is made from the version the first replaces), at once (the first one's push
# reaches the other device while it saves) and a fifth of a second apart (while its card
# is still open).
if [ "${#day_gaps[@]}" -gt 0 ]; then
  use a
  open_day 2 2
  xdotool type --delay 40 "seed"
  close_day
  settle "day" seed
  words=(seed) prefix=day n=0
  for r in $(seq "$rounds"); do
    for gap in "${day_gaps[@]}"; do
      round lines a "$gap" day
      round lines b "$gap" day
      round same "$([ "$gap" = 0 ] && echo b || echo a)" "$gap" day
    done
  done
  use a
  shot "same_second_day_$part"
fi
if [ "$part" != all ] && [ "$part" != note ]; then
  echo "same second flow ($part) ok"
  exit 0
fi

# A note made on the first device, through the note editor, reaches the second.
use a
read -r w h < <(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')
cx=$((w / 2)) cy=$((h / 2))
open_notes_tabs a b
use a
new_note "Shared" seed
note_texts() {
  service_text 2 "$note" content
  device_records a | sed -n "s/^note $note [0-9]* //p"
  device_records b | sed -n "s/^note $note [0-9]* //p"
}
reader=note_texts
order=()
settle "note" seed
log=$b_log logged_since 0 'notes tab shows 1 cards' || die "the note's card never showed on the second device"
open_card() {  # device: the note's card clicked, the caret put in its body
  local m
  use "$1"
  notes_settled 0 '[1-9][0-9]* cards' || die "no note card on $1"   # laid out: it takes the click
  [ -n "$card_y" ] || die "no note card on $1"
  m=$(mark)
  xdotool mousemove --window "$wid" "$card_x" "$card_y" click 1
  logged_since "$m" "note $note loaded" || die "the note did not open on $1"
  dialog_drawn "$m" common
  xdotool mousemove --window "$wid" "$cx" $((cy - 40)) click 1   # the body
}
close_at=(80 $((cy + 200)) common)
words=(seed) prefix=note n=0
round lines a held note
round lines b 0 note
round same b held note
use b
shot same_second_note
echo "same second flow ($part) ok"
