#!/usr/bin/env bash
# A reminder one minute ahead rings as a desktop notification: the real program under a
# shifted clock (faketime), dunst as the notification daemon, dbus-monitor recording the
# Notify call. On a desktop with no notification daemon it opens the alert card in the
# window instead. Needs an X display and a session bus (make test runs under both).
set -uo pipefail
program=$1
seed=$2
shots=$3
# The clock library itself rather than the faketime wrapper: the wrapper runs the program as
# a child it does not stop when killed, and a program left running takes the keyboard
# focus from the runs that follow.
faketime_lib=$4
mkdir -p "$shots"
fail=0
die() { echo "FAIL: $*"; fail=1; }
[ -r "$faketime_lib" ] || { echo "FAIL: libfaketime missing (scripts/install-deps)"; exit 1; }
for tool in dunst dbus-monitor; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/install-deps)"; exit 1; }
done

source "$(dirname "$0")/bare_bus.sh"

export TZ=Asia/Shanghai
# The program starts at 08:59:57 on a fixed day; the reminder is for 09:00, and the last run
# handled the reminders up to 08:59, so a start slower than three seconds still rings it.
seed_home() {
  home=$(mktemp -d)
  "$seed" "$home/Documents" 2026-03-10 9 0 '<font color="#FF0000">[+]Water the plants & ferns</font>' ||
    die "seeding the event box failed"
  log=$home/app.log
}
start_program() {
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_DOCUMENTS_DIR=$home/Documents \
    LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 08:59:57" FAKETIME_DONT_FAKE_MONOTONIC=1 G_MESSAGES_DEBUG=moravin \
    "$program" >"$log" 2>&1 &
  pid=$!
}
seed_home

monitor_log=$home/monitor.log
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
  >"$monitor_log" 2>&1 &
monitor=$!
dunst -config /dev/null >"$home/dunst.log" 2>&1 &
daemon=$!

start_program

# The bubble comes a few seconds in (also when the start took longer than that: a late
# moment still rings once).
for _ in $(seq 300); do grep -q 'string "Moravin"' "$monitor_log" && break; sleep 0.1; done
grep -q 'string "Moravin"' "$monitor_log" || die "no Notify with the title Moravin"
# The line's colour and commands are gone; "&" comes escaped only to a daemon that reads markup.
grep -qE 'string "Water the plants (&|&amp;) ferns"' "$monitor_log" || die "the body is not the plain text"
sleep 0.5   # for the screenshot only: the bubble's drawing is not logged
import -window root "$shots/reminder_bubble.png"
[ "$(grep -c 'member=Notify' "$monitor_log")" -eq 1 ] || die "the reminder rang more than once"

kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
kill "$daemon" "$monitor" 2>/dev/null; wait "$daemon" "$monitor" 2>/dev/null
if [ $fail -ne 0 ]; then
  echo "--- app log"; tail -n 30 "$log"; echo "--- monitor"; cat "$monitor_log"
fi
rm -rf "$home"

# No notification daemon on the bus, and none it could start (a bare window manager): the
# reminder opens the alert card over the window, with the line as plain text.
seed_home
start_bare_bus "$home" || die "the bare bus did not start"
DBUS_SESSION_BUS_ADDRESS=$bare_bus_address start_program
shown='reminder shown in the window: dialog ([0-9]+): Water the plants & ferns$'
for _ in $(seq 300); do grep -qE "$shown" "$log" && break; sleep 0.1; done
id=$(grep -oE "$shown" "$log" | head -n1 | sed -E 's/^[^0-9]*([0-9]+):.*/\1/')
if [ -n "$id" ]; then
  for _ in $(seq 300); do grep -qE "dialog $id drawn" "$log" && break; sleep 0.1; done
  grep -qE "dialog $id drawn" "$log" || die "the reminder's alert was never drawn"
  import -window root "$shots/reminder_in_window.png"
  [ "$(grep -cE 'reminder shown in the window' "$log")" -eq 1 ] || die "the reminder was shown in the window more than once"
else
  die "without a notification daemon the reminder was not shown in the window"
fi
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
kill "$bare_bus_pid" 2>/dev/null; wait "$bare_bus_pid" 2>/dev/null
if [ $fail -ne 0 ]; then
  echo "--- app log (no daemon)"; tail -n 30 "$log"
fi
rm -rf "$home"
[ $fail -eq 0 ] && echo "reminder notification ok"
exit $fail
