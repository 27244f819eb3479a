# The set-up of the flows that drive the program through scripts/run-local against a
# service of their own: a work folder removed at the end with the programs and the
# service, a `die` that ends the run with a screenshot and the last lines of the service's
# log and of every device's, an unlocked keyring, a free port and the service's data under the work folder. Sourced
# after `runlocal`, `build`, `shots`, `failed_shot` (the failure screenshot's name),
# `app_lines` (a grep -E pattern of the app log lines a failure shows) and the flow's
# `click_pause` / `shot_pause` are set; sets `work`, `pids`, `port`, `base` and `slog`;
# `api` asks the service as the program does, `register_by_api` makes an account through
# it and `phone_session` signs another device of an account in through it.
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  bash "$runlocal" --stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
# Each step needs the one before it: the first failure ends the run, showing the logs of
# the service and of every device (each one's HOME is a folder of the work folder).
die() {
  local dlog
  echo "FAIL: $*"
  import -window root "$shots/$failed_shot.png"
  echo "--- service log"; tail -n 30 "$slog" 2>/dev/null
  while read -r dlog; do
    echo "--- app log of ${dlog#"$work/"}"; grep -E "$app_lines" "$dlog" | tail -n 40
  done < <(device_logs)
  exit 1
}
device_logs() { local dlog; for dlog in "$work"/*/app.log; do [ -e "$dlog" ] && echo "$dlog"; done; }
source "$(dirname "${BASH_SOURCE[0]}")/flow_lib.sh"
start_keyring "$work/keyring" || exit 1
# A port of its own, so parallel runs and a running `make run` service are left alone.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export BUILD=$build MORAVIN_SERVICE_PORT=$port MORAVIN_SERVICE_DATA=$work/service
slog=$work/service/service.log
base="http://127.0.0.1:$port/"
api() {  # method path [JSON body]: the service's answer, asked as the program asks (in the session `api_cookie` names, if set)
  curl -s --noproxy '*' --max-time 20 -H 'X-Moravin-Client: desktop' -X "$1" "$base$2" \
    ${api_cookie:+-H "cookie: $api_cookie"} ${3:+-H 'content-type: application/json' --data "$3"}
}
# `eventually` for what comes of what a device does on its own schedule (a reconnection,
# a retried upload): the limit allows for the longest pause any device logged.
on_devices_schedule() {  # command...
  local dlog watched=()
  while read -r dlog; do watched+=("$dlog" 0); done < <(device_logs)
  on_schedule "${watched[@]}" -- "$@"
}
served() {  # pattern [count]: the service logged it (that many times)
  on_devices_schedule logged_times_in "$slog" "$1" "${2:-1}" || die "the service never logged: $1"
}
logged_times_in() { [ "$(grep -cE "$2" "$1" 2>/dev/null)" -ge "$3" ]; }
# An account made through the service's own requests, as another device would make it: a
# code asked for the address, read from the service's log, and the registration sent.
register_by_api() {  # email password
  local code
  [[ $(api GET "api/email/app/register/code?email=$1") == *'"result":1'* ]] || die "no code was sent to $1"
  served "registration code for $1: [0-9]{6}"
  code=$(sed -n "s/.*registration code for $1: \([0-9]\{6\}\).*/\1/p" "$slog" | tail -n1)
  [[ $(api POST api/email/app/register \
    "{\"email\":\"$1\",\"password\":\"$2\",\"nickname\":\"Ann\",\"verifycode\":\"$code\"}") == \
    *'"result":1'* ]] || die "the registration of $1 was refused"
}
# A phone of the account signed in through the service's own request: "u_mid cookie".
phone_session() {  # email password
  api POST api/email/app/login \
    "{\"username\":\"$1\",\"password\":\"$2\",\"pcname\":\"Ann's phone\",\"osversion\":\"Android 14\"}" |
    python3 -I -c 'import base64, json, sys
v = json.load(sys.stdin)["vdata"]
print(v["u_mid"], base64.b64decode(v["cookie"]).decode())'
}
