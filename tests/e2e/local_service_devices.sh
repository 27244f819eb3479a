# The devices of the flows that run programs of one account against their own local
# service (sourced after local_service_lib.sh, with `faketime_lib` set): each device a
# program on a HOME of its own, started through run-local on a fixed day, the first one
# registering the account with the code the service logs, the others signing in to it.
# The month page's day cards are opened and closed by clicks; the service's log and the
# devices' record boxes are read. A flow sets `device_clock` (a FAKETIME value) to give
# its devices another clock than each its own starting on the fixed day.
email=ann@example.com
password='Local-pw-2931'

device() {  # name: a fresh HOME, the program started on it through run-local, on /login
  home=$work/$1
  mkdir -p "$home/Documents"
  log=$home/app.log
  start_app 'navigator root: /login settled$' LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" \
    FAKETIME="${device_clock:-@2026-03-10 09:00:00}" FAKETIME_DONT_FAKE_MONOTONIC=1 || die "$1 did not start"
  pids+=("$pid")
  cx=640 cy=400   # the 1280 x 800 window's middle: the sign-in card is centred on it
}
# The service started again as run-local starts it, on the devices' day, with only the
# service under the faked clock: the clock's library shares a semaphore named by the
# process number between a faked process and its children, removed when that process
# ends, so a service started by a faked script that has already exited, or beside another
# parallel run's process of the same number (one /dev/shm), could fail to start.
start_service_again() {
  local urlfile=$work/service_url
  rm -f "$urlfile"
  env -u FAKETIME_SHARED LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    setsid "$build/bin/moravin-service" --data "$work/service" --port "$port" --url-file "$urlfile" \
    >>"$slog" 2>&1 </dev/null &
  echo "$!" >"$work/service/service.pid"
  eventually test -s "$urlfile"
}
sign_in() {
  fill_sign_in "$email" "$password"
  xdotool key --window "$wid" Return
  settled 0 / || die "$1 did not sign in"
  keyring_answered 0  # the sign-in's cookie went to the keyring
}
# March 2026 from Sunday: cells 174 x 138 from 62, 111; column 0..6, row 1..5.
open_day() {  # column row
  local m
  m=$(mark)
  xdotool mousemove --window "$wid" $((149 + $1 * 174)) $((221 + ($2 - 1) * 138)) click 1
  dialog_drawn "$m" position
}
close_day() {
  local m
  m=$(mark)
  xdotool mousemove --window "$wid" 150 760 click 1   # outside the card
  logged_since "$m" 'dialog [0-9]+ closed: position' || die "the day card did not close"
}
holds() {  # box text: a record box of the current HOME holds the text
  grep -aqF -- "$2" "$home/Documents/Moravin/$1.box" 2>/dev/null
}
# The first device: started, the account registered with the code from the service's log
# (screenshots named after `shot_prefix`); signed in by sign_in after.
register() {  # name shot_prefix
  local m code
  device "$1"
  grep -q 'run-local: started the service' "$log" || die "run-local did not start the service"
  shot "$2_login"
  m=$(mark)
  xdotool mousemove --window "$wid" $((cx + 73)) $((cy + 121)) click 1   # "Regist Account"
  dialog_drawn "$m" common
  xdotool mousemove --window "$wid" "$cx" $((cy - 241)) click 1   # e-mail
  xdotool type --delay 15 "$email"
  xdotool mousemove --window "$wid" $((cx + 113)) $((cy - 176)) click 1   # get the code
  served "registration code for $email: [0-9]{6}"
  code=$(sed -n "s/.*registration code for $email: \([0-9]\{6\}\).*/\1/p" "$slog" | tail -n1)
  xdotool mousemove --window "$wid" $((cx - 50)) $((cy - 176)) click 1
  xdotool type --delay 15 "$code"
  xdotool mousemove --window "$wid" "$cx" $((cy - 111)) click 1
  xdotool type --delay 15 "Ann"
  xdotool mousemove --window "$wid" "$cx" $((cy - 46)) click 1
  xdotool type --delay 15 "$password"
  shot "$2_register"
  m=$(mark)
  xdotool key --window "$wid" Return   # the last field submits
  logged_since "$m" 'dialog [0-9]+ closed: common$' || die "the registration form stayed open"
  served 'POST api/email/app/register 200'
  grep -qF "$password" "$slog" && die "the password reached the service's log"
}

# Another device of the account, a phone, signed in through the service's own request: its cookie.
phone_cookie() { phone_session "$email" "$password" | cut -d' ' -f2-; }

# Two devices side by side (each saved by `keep` under its name after its start).
use() {  # device: its window, log and HOME become the current ones, its window on top with the keyboard
  eval "pid=\$${1}_pid wid=\$${1}_wid log=\$${1}_log home=\$${1}_home"
  xdotool windowraise "$wid" windowfocus --sync "$wid"
}
keep() { eval "${1}_pid=\$pid ${1}_wid=\$wid ${1}_log=\$log ${1}_home=\$home"; }
account_mid() {  # the account's id in the service
  python3 -c 'import sqlite3, sys
print(sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True).execute(
    "SELECT mid FROM accounts WHERE email = ?", (sys.argv[2],)).fetchone()[0])' "$work/service/service.db" "$email"
}
# The records of a device as its store holds them now ("day ID TEXT", "note ID STATUS
# TEXT", lines joined by "|"): a copy of its documents folder read by `show_device`
# (tests/sync_device) for the account `mid` (the running program keeps writing the
# original). Its window is left as it is: a focus would make the program reconnect.
device_records() {  # device
  local snap=$work/snap dhome
  eval "dhome=\$${1}_home"
  rm -rf "$snap" && mkdir -p "$snap/home" && cp -r "$dhome/Documents" "$snap/Documents" || return 1
  # A bus of its own: the sign-in it makes must not reach the devices' keyring.
  HOME=$snap/home XDG_DOCUMENTS_DIR=$snap/Documents \
    dbus-run-session -- "$show_device" "$snap/Documents" "$mid" "sid=none" show 2>/dev/null
}
# A record's current text in the service, lines joined by "|".
service_text() {  # kind(0 day, 2 note) id member
  python3 - "$work/service/service.db" "$@" <<'PY'
import json, sqlite3, sys, urllib.parse
db = sqlite3.connect('file:%s?mode=ro' % sys.argv[1], uri=True, timeout=5)
for (body,) in db.execute("SELECT body FROM records WHERE kind = ? AND uid = ?", (int(sys.argv[2]), sys.argv[3])):
    text = urllib.parse.unquote_plus(json.loads(body).get(sys.argv[4], ''))
    print(text.replace('\r\n', '\n').replace('\n', '|'))
PY
}
# The note editor, on windows of the geometry `w` x `h` (centre `cx`, `cy`).
open_notes_tabs() {  # device...: each device's side bar shows its notes tab
  local d m
  for d in "$@"; do
    use "$d"
    m=$(mark)
    xdotool mousemove --window "$wid" 30 155 click 1   # the side bar's notes tab
    notes_settled "$m" '[0-9]+ cards' || die "$d's notes tab did not open"
  done
}
new_note() {  # title body: a note made through the current device's note editor; `note` is its id
  local m
  m=$(mark)
  xdotool mousemove --window "$wid" $((w - 43)) $((h - 43)) click 1   # add
  dialog_drawn "$m" common
  xdotool mousemove --window "$wid" "$cx" $((cy - 150)) click 1   # the title strip
  xdotool type --delay 40 "$1"
  xdotool mousemove --window "$wid" "$cx" $((cy - 40)) click 1   # the body
  xdotool type --delay 40 "$2"
  m=$(mark)
  xdotool mousemove --window "$wid" 80 $((cy + 200)) click 1   # outside
  logged_since "$m" 'note note_[0-9-]+ stored' || die "the note was not stored"
  dialog_closed "$m" common   # stored first, closed a loop turn later
  note=$(grep -oE 'note note_[0-9-]+ stored' "$log" | tail -n1 | cut -d' ' -f2)
}

# A flow's day `$day` as each holds it: a device's record box and the service's current
# text ("|" between lines), the texts of its lines without their markup, and whether the
# service and both devices hold exactly the given lines, in that order, each once.
device_day() { device_records "$1" | sed -n "s/^day $day //p"; }  # device
service_day() { service_text 0 "$day" sContent; }
line_texts() { tr '|' '\n' <<<"$1" | sed -E 's/\[[a-z]+:[^]]*\]//g' | grep -v '^$'; }
only_lines() {  # text line...: the text is those lines, in that order, each once
  [ "$(line_texts "$1")" = "$(printf '%s\n' "${@:2}")" ]
}
settled_with() {  # line...: the service and both devices hold them as the day's lines
  only_lines "$(service_day)" "$@" && only_lines "$(device_day a)" "$@" && only_lines "$(device_day b)" "$@"
}
day_report() {  # what each holds of the day, for a failure
  echo "service: $(service_day)"
  echo "device a: $(device_day a)"
  echo "device b: $(device_day b)"
}
