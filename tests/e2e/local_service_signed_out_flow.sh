#!/usr/bin/env bash
# The program signed out against the local service, through the script `make run` runs
# (scripts/run-local), on a fixed day (faketime, Tuesday 10 March 2026, Shanghai time).
# 1. A HOME whose days were written without an account keeps its calendar open: a line
#    typed into a day is kept, the sign-in page never comes, and nothing that needs an
#    account is asked of the service.
# 2. A desktop without a keyring: an account whose day line, event and note another
#    device uploaded signs in, gets them, and the window says the next start asks to sign
#    in again. After a restart the program opens the sign-in page, as it said, with none
#    of the account's records shown to whoever starts it.
# Screenshots go to the given folder. Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
day_fixture=$5
sync_device=$6
program=$runlocal
failed_shot=signed_out_failed
app_lines='route|sync|ws|keyring|WARN|CRIT|http|dialog'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"
fixed_day=(LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1)

bash "$runlocal" --service >/dev/null || die "run-local did not start the service"

# 1. Days written without an account.
home=$work/no_account
mkdir -p "$home/Documents/Moravin"
cp "$day_fixture" "$home/Documents/Moravin/item_table.box"
log=$home/app.log
start_app 'navigator root: / settled$' LANG=C.UTF-8 "${fixed_day[@]}" || die "the HOME without an account did not open its calendar"
pids+=("$pid")
open_day 2 2
xdotool type --delay 40 "milk"
close_day
eventually holds item_table milk || die "the line typed without an account was not kept"
shot signed_out_calendar
grep -qE 'route /login|navigator root: /login' "$log" && die "the calendar without an account went to the sign-in page"
grep -q 'subaccount/list' "$slog" && die "the program asked for sub-accounts with nobody signed in"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# 2. Another device of the account uploads a day line, an event and a note.
register_by_api "$email" "$password"
read -r mid cookie < <(phone_session "$email" "$password")
[ -n "${cookie:-}" ] || die "the other device did not sign in"
mkdir -p "$work/phone"
HOME=$work/phone MORAVIN_SERVICE_BASE_URL=$base "$sync_device" "$work/phone" "$mid" "$cookie" \
  day 2026-03-11 "phone line" event event-phone "phone event" note note_phone "phone note" sync >/dev/null ||
  die "the other device's records did not reach the service"

# A session bus without a keyring, which can start none: the cookie lives for one run.
home=$work/no_keyring
mkdir -p "$home/Documents"
log=$home/app.log
printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
  ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
  "<busconfig><type>session</type><listen>unix:tmpdir=$work</listen><auth>EXTERNAL</auth>" \
  '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>' \
  '</policy></busconfig>' >"$work/bus.conf"
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus.address" &
pids+=("$!")
eventually test -s "$work/bus.address" || die "the bus without a keyring did not start"
bus=DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")

start_app 'navigator root: /login settled$' LANG=C.UTF-8 "$bus" "${fixed_day[@]}" || die "the program did not start"
pids+=("$pid")
fill_sign_in "$email" "$password"
xdotool key --window "$wid" Return
settled 0 / || die "the account did not sign in"
await 'keyring notice shown: .*sign in again'
for record in "item_table phone line" "event_table phone event" "note_table phone note"; do
  set -- $record
  eventually holds "$1" "${*:2}" || die "the account's ${*:2} never arrived"
done
shot signed_out_keyring_notice
# The notice is the dialog opened just before it said so; Enter presses its button.
notice=$(grep -E 'dialog [0-9]+ opened: |keyring notice shown' "$log" | grep -B1 'keyring notice shown' | head -n1 |
  sed -nE 's/.*dialog ([0-9]+) opened: .*/\1/p')
[ -n "$notice" ] || die "no dialog holds the keyring notice"
logged_since 0 "dialog $notice (drawn|closed): " || die "the keyring notice was never drawn"
grep -qE "dialog $notice closed" "$log" || xdotool key --window "$wid" Return
logged_since 0 "dialog $notice closed" || die "the keyring notice did not close"
kill "$pid"
wait "$pid" 2>/dev/null

# The next start asks to sign in, as the notice said, and shows none of the account's records.
m=$(mark)
start_app 'navigator root: /login settled$' LANG=C.UTF-8 "$bus" "${fixed_day[@]}" ||
  die "the start after a sign-in no keyring kept did not ask to sign in"
pids+=("$pid")
logged_after "$m" 'route /$|navigator root: / settled' && die "the start after it opened the calendar"
shot signed_out_restart
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
for l in "$work"/no_account/app.log "$work"/no_keyring/app.log; do
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$l" && die "critical messages in $l"
done
echo "signed out flow ok"
