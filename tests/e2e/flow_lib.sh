# Helpers of the end-to-end flows that drive the real program by its log: sourced after
# the flow has set `program` and `shots` (made here); a flow may define its own `die` and
# `click_pause` before sourcing (and its own `await`, `shot` after sourcing).

mkdir -p "$shots"
fail=${fail:-0}
pid=${pid:-}
say() { echo "$*"; }
declare -F die >/dev/null || die() { say "FAIL: $*"; fail=1; }

# A fresh temporary HOME whose one day-item box is a copy of `fixture` (so the main window
# opens). Sets `home`, `box` and `log`; every HOME made and the program go when the flow exits.
homes=()
make_home() {
  home=$(mktemp -d)
  homes+=("$home")
  trap 'kill "$pid" 2>/dev/null; rm -rf "${homes[@]}"' EXIT
  mkdir -p "$home/Documents/Moravin"
  box=$home/Documents/Moravin/item_table.box
  cp "$1" "$box"
  log=$home/app.log
}

# Runs `command...` until it succeeds, for up to `wait_limit_s` seconds of the clock
# (however long each try takes). Bounded only so that a real failure ends: a busy
# machine may take seconds to answer.
wait_limit_s=${wait_limit_s:-30}
eventually() {  # command...
  local deadline=$((SECONDS + wait_limit_s))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The longest pause, in whole seconds, that the program said it takes before a try of its
# own ("trying again in 60 s", "... in 4000 ms": a reconnection, a sync retried) in `file`
# after line `from`; 0 when it logged none.
logged_pause() {  # file from
  tail -n +"$(($2 + 1))" "$1" 2>/dev/null | grep -oE 'trying again in [0-9]+ m?s' |
    awk '{ s = $5 == "ms" ? int(($4 + 999) / 1000) : $4; if (s > m) m = s } END { print m + 0 }'
}
# `eventually`, for what a program does by itself on its own schedule: the limit is
# `wait_limit_s` above the longest pause the programs logged (in each `file` after its
# line `from`) before a try of their own, read again whenever the limit is reached, so a
# program that went on to a slower schedule on a busy machine is waited for.
on_schedule() {  # file from [file from...] -- command...
  local watched=() start=$SECONDS pause longest i
  while [ "$1" != -- ]; do watched+=("$1" "$2"); shift 2; done
  shift
  until "$@"; do
    if [ $((SECONDS - start)) -ge "$wait_limit_s" ]; then
      longest=0
      for ((i = 0; i < ${#watched[@]}; i += 2)); do
        pause=$(logged_pause "${watched[i]}" "${watched[i + 1]}")
        [ "$pause" -le "$longest" ] || longest=$pause
      done
      [ $((SECONDS - start)) -lt $((wait_limit_s + longest)) ] || return 1
    fi
    sleep 0.1
  done
}

# Whether the log holds a line matching `pattern` (grep -E) after line `from`.
logged_after() { grep -qE "$2" < <(tail -n +"$(($1 + 1))" "$log"); }
# Waits for such a line.
logged_since() { eventually logged_after "$@"; }

# The log's line count: a mark for logged_since / settled / dialog_drawn.
mark() { wc -l <"$log"; }

# A field of the record last written to a box (`box`, the day's, unless given), JSON-escaped:
# every record keeps its versions as JSON, the newest being what was written.
latest() {  # field [box]
  python3 - "${2:-$box}" "$1" <<'PY'
import json, sys
data = open(sys.argv[1], 'rb').read().decode('utf-8', 'replace')
at = data.rfind('{"history":')
if at >= 0:
    record, _ = json.JSONDecoder().raw_decode(data[at:])
    stamp = sys.argv[2].split('_')[0] + '_mdate'  # it_mdate, nt_mdate
    newest = max(record['history'], key=lambda v: v.get(stamp) or '')
    print(json.dumps(newest.get(sys.argv[2]) or '')[1:-1])
PY
}
# Waits until a navigator's route `route` (a grep -E pattern) came to rest after line
# `from`: the page's slide has ended, so its controls lie where they take clicks.
settled() {  # from route
  logged_since "$1" "navigator [^ ]+: $2 settled\$" && return 0
  die "the route $2 never settled"
  return 1
}

# Waits until the notes tab, shown or built again after line `from`, logged its layout as
# final with `state` ("1 cards", "0 cards in edit mode"): its first layout may be at a
# column count the window's width then changes, so its cards and its add button lie where
# they take clicks only then. The first card's middle and its cross's, logged with it, go
# to `card_x card_y` and `cross_x cross_y`.
notes_settled() {  # from state
  logged_since "$1" "notes tab settled with $2\$" || { die "the notes tab never settled with $2"; return 1; }
  read -r _ _ _ card_x card_y _ _ cross_x cross_y <<<"$(grep -o 'note card at [0-9]* [0-9]* cross at [0-9]* [0-9]*' "$log" | tail -1)"
}

# Waits until a dialog layer tagged `tag` opened after line `from` was first drawn: its
# pixels can be read and it takes clicks.
dialog_drawn() {  # from tag
  logged_since "$1" "dialog [0-9]+ drawn: $2\$" && return 0
  die "no $2 dialog was drawn"
  return 1
}

# Waits until a dialog layer tagged `tag` closed after line `from`. A layer closed by a
# click or key inside it goes on a later loop turn, and until then it takes the clicks
# meant for what lies under it; once the program logged the close it is hidden.
dialog_closed() {  # from tag
  logged_since "$1" "dialog [0-9]+ closed: $2\$" && return 0
  die "no $2 dialog closed"
  return 1
}

# Waits until the window without a dialog layer tagged `tag`, closed after line `from`, is
# on the screen: what lay under the layer (and its dimming) is then drawn again, so its
# pixels can be read.
dialog_gone() {  # from tag
  logged_since "$1" "dialog [0-9]+ gone: $2\$" && return 0
  die "no $2 dialog left the screen"
  return 1
}

# Types `text` (letters, digits and blanks: keys of the keyboard map) into the field with
# the keyboard and waits until the program has handled every key: it logs one line a key
# press, Shift included. What comes from elsewhere next (a push, a signal) then meets the
# typed text, not keys still queued.
type_text() {  # text
  local from presses
  from=$(mark)
  presses=$((${#1} + $(tr -cd 'A-Z' <<<"$1" | wc -c)))
  xdotool type --delay 40 "$1"
  eventually keys_done_after "$from" "$presses" && return 0
  die "the program never handled the typed '$1'"
  return 1
}
keys_done_after() { [ "$(tail -n +"$(($1 + 1))" "$log" | grep -c 'window key done: ')" -ge "$2" ]; }

# Waits for the program's "window drawn" line (at width and height "w h" when given) after
# line `from` of the log: the content has then gone out to the display, so a screenshot
# shows it.
drawn() {  # from [w h]
  logged_since "$1" "window drawn ${2:-[0-9]+ [0-9]+}\$" && return 0
  die "the window was never drawn${2:+ at $2}"
  return 1
}

# Resizes the window and waits until its content was drawn at the new size. The window
# opens centred in the screen's work area, so it first moves to the top left corner: a
# size larger than the one it opened with stays on the screen, where clicks reach it.
resize() {  # width height
  local from
  from=$(wc -l <"$log")
  xdotool windowmove "$wid" 0 0
  xdotool windowsize "$wid" "$1" "$2"
  drawn "$from" "$1 $2"
}

# Starts the program in `home`, logging to `log` (appended to, so a restarted program's
# lines count on from the earlier ones), with the given NAME=value pairs added to its
# environment (a later pair wins over the defaults here), and waits for its main window,
# its first drawn frame and, when `ready` (a grep -E pattern) is not empty, for a line this
# start logged that matches it. Sets `pid` and `wid`; after `die` returns 1 when one of them
# does not come.
start_app() {  # ready [NAME=value...]
  local ready=$1 from
  shift
  from=$(cat "$log" 2>/dev/null | wc -l)
  env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_DOCUMENTS_DIR="$home/Documents" G_MESSAGES_DEBUG=moravin \
    "$@" "$program" >>"$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
  [ -n "$wid" ] || { die "no window"; kill "$pid" 2>/dev/null; return 1; }
  drawn "$from" || return 1
  [ -n "$ready" ] || return 0
  logged_since "$from" "$ready" && return 0
  die "the program never logged: $ready"
  return 1
}

# start_app without a ready line; the flow ends when no window comes.
launch() { start_app '' "$@" || exit 1; }

# Starts the program with `faketime_lib` on the flows' fixed day (Tuesday 10 March 2026,
# 09:00 in the flow's TZ), with the given NAME=value pairs added, and returns once the
# grid's route came to rest after this start; the flow ends when it does not.
launch_on_fixed_day() {  # [NAME=value...]
  local from
  from=$(cat "$log" 2>/dev/null | wc -l)
  launch LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@"
  settled "$from" / || exit 1
}

# Whether the log holds at least `count` lines matching `pattern`.
logged_times() { [ "$(grep -cE "$1" "$log")" -ge "$2" ]; }
# Waits until the log holds `count` lines matching `pattern` (default 1).
await() {
  local pattern=$1 count=${2:-1}
  eventually logged_times "$pattern" "$count" && return 0
  die "never logged: $pattern (x$count)"
  return 1
}

# A screenshot after `shot_pause` seconds; a flow that waits for the frame it shows (a
# settled route, a drawn dialog, a polled pixel) sets shot_pause=0 before sourcing.
shot_pause=${shot_pause:-0.4}
shot() { sleep "$shot_pause"; import -window root "$shots/$1.png"; }
# Clicks a window point, then lets the program answer for `click_pause` seconds (a flow
# that waits for each click's answer sets click_pause=0 before sourcing).
click_pause=${click_pause:-0.5}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep "$click_pause"; }

# The last logged place of "$1" ("<$1> at x y w h", window coordinates) as "x y w h".
place() { grep -E "$1 at [0-9-]+ [0-9-]+ [0-9]+ [0-9]+\$" "$log" | tail -n1 | grep -oE '[0-9-]+ [0-9-]+ [0-9]+ [0-9]+$'; }
# Clicks the middle of the last logged place of "$1", or the point $2 px left of its right edge.
click_place() {
  local x y w h
  read -r x y w h <<<"$(place "$1")" && [ -n "$h" ] || { die "nothing logged for '$1'"; return 1; }
  if [ -n "${2:-}" ]; then click $((x + w - $2)) $((y + h / 2)); else click $((x + w / 2)) $((y + h / 2)); fi
}

# Clicks the confirm half (the right one) of the newest alert's logged action row.
confirm() {
  local row ax ay aw
  row=$(grep -o 'alert actions at [0-9]* [0-9]* [0-9]*' "$log" | tail -1)
  read -r _ _ _ ax ay aw <<<"$row"
  click $((ax + 3 * aw / 4)) "$ay"
}

# Types `email` and `password` into the sign-in page's fields, without sending them: the
# page is centred in the window, its e-mail field 65 px above the middle.
fill_sign_in() {  # email password
  local geo
  geo=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
  xdotool mousemove --window "$wid" $((${geo%x*} / 2)) $((${geo#*x} / 2 - 65)) click 1
  xdotool key --window "$wid" ctrl+a
  xdotool type --delay 15 "$1"
  xdotool key --window "$wid" Tab
  xdotool type --delay 15 "$2"
}

# Whether the program has ended; `eventually gone` waits for it (e.g. a confirmed close).
gone() { ! kill -0 "$pid" 2>/dev/null; }

# Ends the flow: no critical message may be in the log; stops the program.
finish() {
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "critical messages in the log"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$fail" -eq 0 ] && say "$1 ok"
  exit "$fail"
}

# Waits until the program's keyring calls asked after line `from` have answered. A
# session keyring that has no unlocked collection shows its own password prompt, which
# holds the pointer and the keys until it is answered or the program gives it up: a
# click sent meanwhile never reaches the window.
keyring_answered() {  # from
  logged_since "$1" 'keyring calls answered$' && return 0
  die "the keyring calls never answered"
  return 1
}

# Starts the session's keyring with an unlocked login keyring kept under `dir`, as a
# desktop session has one. Without it the bus starts a keyring on the program's first
# call, whose password prompt takes the pointer and the keys while it is shown.
start_keyring() {  # dir
  mkdir -p "$1"
  echo | HOME="$1" XDG_DATA_HOME="$1/.local/share" gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
    { die "no keyring"; return 1; }
  eventually keyring_on_bus || { die "the keyring never took its bus name"; return 1; }
}
keyring_on_bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true
}
