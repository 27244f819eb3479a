# The set-up of the flows where the program and another device (sync_device) share one
# account on the standalone fake cloud, on a fixed day, in Shanghai time. Sourced with the
# flow's arguments: program, runner, seed, device, shots, faketime_lib; `app_lines` (a
# grep -E pattern of the app log lines a failure shows) set before. Sets `die` (counts a
# failure and goes on), `stop` (shows the logs and ends), the account's `email`,
# `password` and `cookie`, the other device's folder `other` and `other_device STEP...`,
# which runs one of its steps, and `start_program`, which starts the program signed in to
# the account.
set -uo pipefail
program=$1
runner=$2
seed=$3
device=$4
shots=$5
faketime_lib=$6
click_pause=0 shot_pause=0
fail=0
die() { echo "FAIL: $*"; fail=1; }
# Each step needs the one before it: after a failure the logs, and the end.
stop() {
  echo "--- app log"; grep -E "$app_lines" "$log" | tail -n 40
  echo "--- runner"; tail -n 20 "$cloud_home/runner.log"
  echo "--- other device"; cat "$other/err" "$other/out" 2>/dev/null | tail -n 20
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/flow_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/fake_cloud_env.sh"
export TZ=Asia/Shanghai
start_cloud_and_keyring "$runner"
email=ann@example.com
password=secret1
sync_account "$email" "$password"

other=$cloud_home/other
mkdir -p "$other/Documents"
other_device() {
  MORAVIN_SERVICE_BASE_URL=$base HOME=$other XDG_DOCUMENTS_DIR=$other/Documents \
    "$device" "$other/Documents" mid-e2e "$cookie" "$@" >"$other/out" 2>"$other/err"
}

# The program on a HOME of its own seeded with the account, on the fixed day, connected to
# the cloud's socket; sets `home`, `box` (its day records) and `log`.
start_program() {
  home=$cloud_home/app
  mkdir -p "$home/Documents"
  "$seed" "$home/Documents" mid-e2e "$email" "$cookie" "$base" || { echo "FAIL: seeding the account failed"; exit 1; }
  box=$home/Documents/Moravin/item_table.box
  log=$home/app.log
  start_app 'route /$' MORAVIN_SERVICE_BASE_URL="$base" LANG=C.UTF-8 LD_PRELOAD="$faketime_lib" \
    FAKETIME="@2026-03-10 09:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 || stop
  await 'connectStatus = connected' || stop
}
sync_ended() { grep -oE 'cloud sync button: [a-z]+' "$log" | tail -n1 | grep -q 'idle$'; }
