#!/usr/bin/env bash
# The home tab's cloud button end to end: the real program, signed in from a seeded store,
# against the standalone fake cloud whose sync side holds two days and an event of March
# 2024 that another device uploaded. A click on the cloud button starts a sync: the
# button turns while the index answer is held (screenshot), then the banner counts the
# downloads, the month grid holds the downloaded lines (screenshot) and the record boxes
# on disk hold them. Light and dark, English and Chinese, at a fixed day (2024-03-20).
# Needs an X display and a session bus.
set -uo pipefail
program=$1
runner=$2
seed=$3
shots=$4
faketime_lib=$5
mkdir -p "$shots"
fail=0
die() { echo "FAIL: ${name:-}: $*"; fail=1; }
export TZ=Asia/Shanghai

click_pause=0   # the click's answer is awaited
source "$(dirname "$0")/flow_lib.sh"   # start_app, await, click_place
source "$(dirname "$0")/fake_cloud_env.sh"
start_fake_cloud "$runner"
cloud_home=$home
trap 'kill "$runner_pid" 2>/dev/null; wait "$runner_pid" 2>/dev/null; rm -rf "$cloud_home"' EXIT
start_keyring "$cloud_home/keyring" || exit 1

sync_account "ann@example.com" "secret1"
put() { curl -sf -X POST "${base}control/sync/put?kind=$1&mid=mid-e2e" --data-binary "$2" >/dev/null || die "put $1"; }
put data '{"sUniqueID":"zqcal_mdays_20240320","s_account_id":0,"sContent":"-%20Buy%20oat%20milk%0A-%20Call%20Mia","sCDate":"2024-03-19 08:00:00","sMDate":"2024-03-19 08:00:00"}'
put data '{"sUniqueID":"zqcal_mdays_20240312","s_account_id":0,"sContent":"-%20Dentist","sCDate":"2024-03-11 08:00:00","sMDate":"2024-03-11 08:00:00"}'
put event '{"e_cid":"event-20240315-120000000-0","s_account_id":0,"e_contents":"Team%20lunch","e_start":"2024-03-15T00:00:00.000+0800","e_recurrence":"%7B%22RRULE%22%3A%7B%22FREQ%22%3A%22DAILY%22%2C%22COUNT%22%3A1%7D%7D","e_status":1,"e_type":1}'
index=api/sync/v2/index/data,event,note

held() { ctl GET "control/held?path=$index"; }
held_one() { [ "$(held)" = '{"count":1}' ]; }

run() {  # name language theme banner
  name=$1
  local language=$2 theme=$3 banner=$4
  home=$(mktemp -d)
  "$seed" "$home/Documents" mid-e2e ann@example.com "$cookie" "$base" || { die "seeding failed"; return; }
  sed -i "s/^{/{\"current_language\":\"$language\",\"theme_mode\":\"$theme\",/" "$home/Documents/Moravin/MoravinStorage.gs"
  log=$home/app.log
  start_app 'route /$' MORAVIN_SERVICE_BASE_URL="$base" \
    LD_PRELOAD="$faketime_lib" FAKETIME="@2024-03-20 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 || return
  await 'cloud sync button at'
  keyring_answered 0 || return  # the seeded cookie moves to the keyring
  sleep 0.5   # a negative check: nothing is logged while no days come
  grep -aq "Buy oat milk" "$home/Documents/Moravin/item_table.box" 2>/dev/null && die "the days came before the click"

  ctl POST "control/fault?path=$index&hold=1&times=1" >/dev/null
  click_place 'cloud sync button'
  await 'cloud sync button: syncing'
  eventually held_one || die "the click sent no index query"
  shot "${name}_syncing"
  ctl POST "control/release?path=$index" >/dev/null
  await 'cloud sync button: idle'
  await "shown [a-zA-Z]+: $banner"
  shot "${name}_synced"
  grep -aq "Buy oat milk" "$home/Documents/Moravin/item_table.box" || die "the day is not stored"
  grep -aq "Team lunch" "$home/Documents/Moravin/event_table.box" || die "the event is not stored"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ $fail -ne 0 ] && { echo "--- $name log"; grep -E 'sync|cloud|toast|WARN|CRIT' "$log" | tail -n 40; }
  rm -rf "$home"
}

run cloud_en_light en light 'Upload 0 records. Download 3 records.'
run cloud_en_dark en dark 'Upload 0 records. Download 3 records.'
run cloud_zh_light zh_CN light '同步完成！上传 0 条记录，下载 3 条记录'
run cloud_zh_dark zh_CN dark '同步完成！上传 0 条记录，下载 3 条记录'
[ $fail -eq 0 ] && echo "cloud sync flow ok"
exit $fail
