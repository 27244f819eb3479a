#!/usr/bin/env bash
# The notification socket end to end: the real program, signed in from a seeded store,
# against the standalone fake cloud. The socket opens with the account's cookie; a
# groupinfo notice of another kind brings a user-information request; a relogin push
# signs out and shows "/login" (screenshot). Needs an X display and a session bus.
set -uo pipefail
program=$1
runner=$2
seed=$3
shots=$4
mkdir -p "$shots"
fail=0
die() { echo "FAIL: $*"; fail=1; }

. "$(dirname "$0")/fake_cloud_env.sh"
start_fake_cloud "$runner"
# An unlocked keyring as a desktop session has: the seeded cookie moves there without a
# password prompt over the window.
source "$(dirname "$0")/flow_lib.sh"   # start_keyring
start_keyring "$home/keyring" || exit 1
wait_count() {  # path minimum
  for _ in $(seq 300); do [ "$(count "$1")" -ge "$2" ] 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

cookie=$(ctl POST "control/account?email=ann@example.com&password=secret1&mid=mid-e2e" |
  sed -n 's/.*"cookie":"\([^"]*\)".*/\1/p')
"$seed" "$home/Documents" mid-e2e ann@example.com "$cookie" "$base" || die "seeding the account failed"

log=$home/app.log
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_DOCUMENTS_DIR=$home/Documents \
  MORAVIN_SERVICE_BASE_URL=$base G_MESSAGES_DEBUG=moravin "$program" >"$log" 2>&1 &
pid=$!

wait_count ws 1 || die "the notification socket did not open"
for _ in $(seq 300); do grep -q 'route /$' "$log" && break; sleep 0.1; done
grep -q 'route /$' "$log" || die "signed in, the main window did not open"
for _ in $(seq 300); do grep -q 'connectStatus = connected' "$log" && break; sleep 0.1; done

before=$(count api/user/info)
[ "$(ctl POST control/ws/send '{"type":"groupinfo","data":"x"}')" = '{"sent":1}' ] || die "no open socket to push to"
wait_count api/user/info $((before + 1)) || die "groupinfo \"x\" brought no user-information request"

ctl POST control/ws/send '{"type":"relogin"}' >/dev/null
for _ in $(seq 300); do grep -q 'navigator root: /login settled$' "$log" && break; sleep 0.1; done
grep -q 'route /login$' "$log" || die "relogin did not lead to /login"
import -window root "$shots/ws_relogin_login.png"
grep -q "$cookie" "$log" && die "the cookie reached the log"

kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
kill "$runner_pid" 2>/dev/null; wait "$runner_pid" 2>/dev/null
if [ $fail -ne 0 ]; then
  echo "--- app log"; tail -n 40 "$log"; echo "--- runner"; tail -n 20 "$home/runner.log"
fi
rm -rf "$home"
[ $fail -eq 0 ] && echo "notification socket ok"
exit $fail
