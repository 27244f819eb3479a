#!/usr/bin/env bash
# Two devices of one account (tests/sync_device: the real calendar services and sync
# engines, without a window) and the local service, which starts as a build from before
# upload receipts (moravin-service --test-without-receipts). Tuesday holds "Bread" on both
# devices. The first device reaches the service through a relay that can lose an answer
# (answer_drop_relay.py): it edits the line to "Bread rye", the service stores the upload,
# and its answer is dropped. The line is edited again to "Bread rye sliced" and synced:
# the older service cannot say whether it stored the upload, so the day waits. The
# service is then replaced by this build on the same data folder and port, as `make run`
# after a pull replaces it. After a sync of each device, the service and both devices hold
# the one line "Bread rye sliced". Needs neither a display nor a session bus.
#   older_service_flow.sh <moravin-service> <sync_device>
set -uo pipefail
service=$1
sync_device=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
die() {
  echo "FAIL: $*"
  echo "--- service log"; tail -n 30 "$work/service.log"
  echo "--- relay"; cat "$work/relay.log"
  exit 1
}
# Waits, for 30 s at most, until the command succeeds.
eventually() {
  local until=$((SECONDS + 30))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base="http://127.0.0.1:$port/"
start_service() {  # [--test-without-receipts]
  rm -f "$work/url"
  "$service" --data "$work/service" --port "$port" --url-file "$work/url" "$@" \
    >>"$work/service.log" 2>&1 </dev/null &
  service_pid=$!
  pids+=("$service_pid")
  eventually test -s "$work/url" || die "the service did not start"
}
stop_service() { kill "$service_pid" && wait "$service_pid"; }
api() {  # method path [JSON body] [cookie]
  curl -s --noproxy '*' --max-time 20 -H 'X-Moravin-Client: desktop' -X "$1" "$base$2" \
    ${4:+-H "cookie: $4"} ${3:+-H 'content-type: application/json' --data "$3"}
}
email=ann@example.com
password='Older-pw-2931'
sign_in() {  # device name: "u_mid cookie"
  api POST api/email/app/login \
    "{\"username\":\"$email\",\"password\":\"$password\",\"pcname\":\"$1\",\"osversion\":\"Linux\"}" |
    python3 -I -c 'import base64, json, sys
v = json.load(sys.stdin)["vdata"]
print(v["u_mid"], base64.b64decode(v["cookie"]).decode())'
}
device() {  # a|b step...: one run of the device's steps; its output to the work folder
  local name=$1 url=$base cookie
  shift
  eval "cookie=\$${name}_cookie"
  [ "$name" = a ] && url="http://127.0.0.1:$(cat "$work/relay_port")/"
  mkdir -p "$work/$name"
  HOME=$work/$name MORAVIN_SERVICE_BASE_URL=$url "$sync_device" "$work/$name" "$mid" "$cookie" "$@" \
    >>"$work/$name.out" 2>&1
}
# The texts of the day's lines, without their markup, joined by " | ".
lines() { sed -E 's/\[[a-z]+:[^]]*\]//g; s/\|/ | /g'; }
device_day() {  # a|b
  local cookie
  eval "cookie=\$${1}_cookie"
  HOME=$work/$1 "$sync_device" "$work/$1" "$mid" "$cookie" show 2>/dev/null | sed -n "s/^day $day //p" | lines
}
service_day() {
  api POST api/data/v2/download "{\"jid\":[\"$day-0\"]}" "$b_cookie" | python3 -I -c 'import json, sys, urllib.parse
print(urllib.parse.unquote(json.load(sys.stdin)["vdata"]["list"][0]["cd_data_curr"]["json_data"]["sContent"]).replace("\n", "|"))' | lines
}
day=zqcal_mdays_20260310
line() { echo "[id:0310000000001][tsp:$1]$2"; }

start_service --test-without-receipts
api GET "api/email/app/register/code?email=$email" | grep -q '"result":1' || die "no registration code was sent"
eventually grep -q "registration code for $email" "$work/service.log" || die "the code was not logged"
code=$(sed -n "s/.*registration code for $email: \([0-9]\{6\}\).*/\1/p" "$work/service.log" | tail -n1)
api POST api/email/app/register \
  "{\"email\":\"$email\",\"password\":\"$password\",\"nickname\":\"Ann\",\"verifycode\":\"$code\"}" |
  grep -q '"result":1' || die "the registration was refused"
read -r mid a_cookie < <(sign_in "Ann's laptop")
read -r _ b_cookie < <(sign_in "Ann's desktop")
[ -n "${a_cookie:-}" ] && [ -n "${b_cookie:-}" ] || die "the devices did not sign in"

python3 "$(dirname "$0")/answer_drop_relay.py" "$work/relay_port" "$port" 'POST /api/data/v1/upload ' \
  >"$work/relay.log" 2>&1 &
relay_pid=$!
pids+=("$relay_pid")
eventually test -s "$work/relay_port" || die "the relay did not start"

device a day 2026-03-10 "$(line 100 Bread)" sync || die "the first line did not go up"
device b sync || die "the second device did not sync"

# The edit's upload is stored by the older service, its answer dropped.
kill -USR1 "$relay_pid"
device a day 2026-03-10 "$(line 110 'Bread rye')" sync &
held=$!
eventually grep -q 'answer held' "$work/relay.log" || die "the upload never reached the relay"
[ "$(service_day)" = "Bread rye" ] || die "the older service did not store the upload: $(service_day)"
kill -USR2 "$relay_pid"
wait "$held" && die "the first device heard the answer after all"
# Edited again; the older service cannot settle the upload: the day waits.
device a day 2026-03-10 "$(line 120 'Bread rye sliced')" sync && die "a sync settled the upload with the older service"
grep -q 'older than this program' "$work/a.out" || die "the first device did not say the service is older"

stop_service || die "the older service did not stop"
start_service
device a sync || die "the first device's sync failed after the service was replaced"
device b sync || die "the second device's sync failed after the service was replaced"

echo "service:  $(service_day)"
echo "device a: $(device_day a)"
echo "device b: $(device_day b)"
for holder in "$(service_day)" "$(device_day a)" "$(device_day b)"; do
  [ "$holder" = "Bread rye sliced" ] || die "a line doubled or was lost: $holder"
done
echo "older service flow ok"
