#!/usr/bin/env bash
# A program given the local service as `http://localhost:P/` (the service calls itself
# 127.0.0.1:P, and names that as its notification host) gets another device's change by
# the notification push alone. The service is started by run-local, as `make run` starts
# it; the account is made and a phone signed in through the service's own requests; the
# program signs in by keys on the sign-in page. Screenshots go to the given folder. Needs
# an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
sync_device=$4
program=$build/bin/moravin
failed_shot=localhost_push_failed
app_lines='route|sync|ws|Ws|WARN|CRIT|http'
click_pause=0 shot_pause=0
source "$(dirname "$0")/local_service_lib.sh"
email=ann@example.com
password='Local-pw-2931'

bash "$runlocal" --service >/dev/null || die "run-local did not start the service"
register_by_api "$email" "$password"
read -r mid cookie < <(phone_session "$email" "$password")
[ -n "${cookie:-}" ] || die "the phone did not sign in"

home=$work/laptop
mkdir -p "$home/Documents"
log=$home/app.log
start_app 'navigator root: /login settled$' LANG=C.UTF-8 MORAVIN_SERVICE_BASE_URL="http://localhost:$port/" ||
  die "the program did not start"
pids+=("$pid")
fill_sign_in "$email" "$password"
xdotool key --window "$wid" Return
settled 0 / || die "the program did not sign in through localhost"
keyring_answered 0
await 'connectStatus = connected'
served 'notification socket opened'
# The socket's first message gives the account's timestamps: nothing to fetch yet, so what
# arrives later comes by the push.
await 'WsService onWsMessage: \{"sync":"0"'

# The phone uploads a day line; the service pushes "sync" to the program's socket.
mkdir -p "$work/phone"
HOME=$work/phone MORAVIN_SERVICE_BASE_URL=$base "$sync_device" "$work/phone" "$mid" "$cookie" \
  day 2026-03-11 "phone line" sync >/dev/null || die "the phone's line did not reach the service"
served 'pushed .*sync.* to 1 socket'
await 'WsService onWsMessage: \{"sync":"[1-9]'
eventually grep -aqF "phone line" "$home/Documents/Moravin/item_table.box" ||
  die "the program never got the phone's line by itself"
shot localhost_push_arrived
grep -q 'not one of the service' "$log" && die "the program refused the service's notification host"
grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "critical messages in the log"
echo "localhost push flow ok"
