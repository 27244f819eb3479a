#!/usr/bin/env bash
# The account tab end to end against the standalone fake cloud, in English light and in
# Chinese dark: sign in on "/login", land on "/", open the account tab from the side bar's
# avatar, change the nickname (typed with spaces around it: stored trimmed, shown in the
# tab), open the devices list, close it, sign out through its alert and land on "/login"
# with the cookie gone and the e-mail kept. Clicks go to the rectangles the widgets log.
# Screenshots of every step go to <shots>/account.
set -uo pipefail
program=$1
runner=$2
shots=$3/account
fail=0
die() { echo "FAIL: $*"; fail=1; }
# Every click waits for its answer (a settled route, a drawn layer, a request, a stored
# value) instead of a fixed pause.
click_pause=0
source "$(dirname "$0")/flow_lib.sh"   # start_app, click, click_place
. "$(dirname "$0")/fake_cloud_env.sh"
start_fake_cloud "$runner"
password='Secret-pw-42'
ctl POST "control/account?email=ann@example.com&password=$password" >/dev/null
start_keyring "$home/keyring" || exit 1

mark() { wc -l <"$log"; }
# Waits until the log holds a line matching $1 (a grep -E pattern) after line $2.
await() { logged_since "$2" "$1"; }
# Keys and clicks reach the program in the order they were sent.
key() { xdotool key --window "$wid" "$@"; }
# Waits for a layer opened after line $1 to be drawn.
layer_drawn() { await 'dialog [0-9]+ drawn: ' "$1"; }
# Waits until the fake cloud has seen one request of path $1 more than $2.
await_one_more() { eventually counted "$1" $(($2 + 1)); }
stored_account() {  # member of the stored account -> its value
  python3 -I -c 'import json,sys
d = json.load(open(sys.argv[1]))
a = json.loads(d.get("currnet_account") or "{}")
print(a.get(sys.argv[2], ""))' "$app/Documents/Moravin/MoravinStorage.gs" "$1"
}
# Whether member $1 of the stored account is $2 ("?" for any non-empty value). The store is
# written on a later loop turn than the change: callers wait for it with `eventually`.
stored_is() {
  local value; value=$(stored_account "$1")
  if [ "$2" = "?" ]; then [ -n "$value" ]; else [ "$value" = "$2" ]; fi
}

run() {  # language theme tag nickname
  local lang=$1 theme=$2 tag=$3 nickname=$4
  app=$home/app-$tag
  mkdir -p "$app/Documents/Moravin"
  printf '{"current_language":"%s","theme_mode":"%s"}' "$lang" "$theme" >"$app/Documents/Moravin/MoravinStorage.gs"
  chmod 600 "$app/Documents/Moravin/MoravinStorage.gs"
  log=$app/app.log
  local home=$app
  start_app "" MORAVIN_SERVICE_BASE_URL="$base" G_MESSAGES_DEBUG=all LANG=C.UTF-8 || return
  await 'route /login$' 0 || { die "$tag: without an account the sign-in page did not open"; return; }
  settled 0 /login || return
  local geo width height m
  geo=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
  width=${geo%x*}; height=${geo#*x}

  # Sign in: the e-mail field sits above the middle of the centred card.
  click $((width / 2)) $((height / 2 - 65))
  xdotool type --delay 15 "ann@example.com"
  key Tab
  xdotool type --delay 15 "$password"
  m=$(mark)
  key Return
  await 'route /$' "$m" || { die "$tag: signing in did not lead to /"; return; }
  settled "$m" / || return
  keyring_answered "$m" || return  # the sign-in's cookie went to the keyring
  import -window root "$shots/${tag}_signed_in.png"

  m=$(mark)
  click_place "side bar avatar"
  await 'route /accountset$' "$m" || { die "$tag: the avatar did not open the account tab"; return; }
  await 'setting row 9 at' "$m" || die "$tag: the account tab laid out no sign-out button"
  settled "$m" /accountset || return
  eventually stored_is u_mid "?" || die "$tag: no account stored after signing in"
  import -window root "$shots/${tag}_account_tab.png"

  # Nickname: rows 0-4 are the first card, 5 the avatar, 6 the nickname, 7 the password.
  m=$(mark)
  click_place "setting row 6"
  await 'account submit at' "$m" || { die "$tag: the nickname card did not open"; return; }
  layer_drawn "$m" || { die "$tag: the nickname card was never drawn"; return; }
  click_place "account field 0"
  key ctrl+a
  type_text "  $nickname  "
  import -window root "$shots/${tag}_nickname_card.png"
  m=$(mark)
  before=$(count api/users/account/change/nickname)
  click_place "account submit"
  await_one_more api/users/account/change/nickname "$before" || die "$tag: the nickname was not sent"
  await 'dialog [0-9]+ closed' "$m" || die "$tag: the nickname card stayed open"
  eventually stored_is u_nickname "$nickname" || die "$tag: stored nickname is '$(stored_account u_nickname)'"
  eventually stored_is u_fullname "$nickname" || die "$tag: the full name did not follow the nickname"
  import -window root "$shots/${tag}_nickname_changed.png"

  before=$(count api/user/online)
  m=$(mark)
  click_place "setting row 4"
  await_one_more api/user/online "$before" || die "$tag: the devices list was not asked for"
  layer_drawn "$m" || { die "$tag: the devices list was never drawn"; return; }
  # Filled: the close button then clicked is the list's, not the nickname card's.
  await 'online device 0 .* at ' "$m" || { die "$tag: the devices list listed nothing"; return; }
  import -window root "$shots/${tag}_devices.png"
  m=$(mark)
  click_place "account dialog close"   # a click outside keeps the card open (Escape closes it too)
  await 'dialog [0-9]+ closed' "$m" || die "$tag: the close button did not close the devices list"

  # Sign out: the button's alert, then its confirm action (the right half of the row).
  m=$(mark)
  click_place "setting row 9"
  await 'alert actions at' "$m" || { die "$tag: signing out asked nothing"; return; }
  layer_drawn "$m" || return
  import -window root "$shots/${tag}_logout_alert.png"
  read -r ax ay aw <<<"$(tail -n +"$((m + 1))" "$log" | grep -oE 'alert actions at [0-9-]+ [0-9-]+ [0-9]+$' |
    tail -1 | grep -oE '[0-9-]+ [0-9-]+ [0-9]+$')"
  m=$(mark)
  before=$(count api/users/account/logout)
  click $((ax + aw * 3 / 4)) "$ay"
  await 'route /login$' "$m" || die "$tag: signing out did not lead to /login"
  await_one_more api/users/account/logout "$before" || die "$tag: the service was not told of the sign-out"
  settled "$m" /login
  import -window root "$shots/${tag}_signed_out.png"
  eventually stored_is cookie "" || die "$tag: a cookie stayed in the store"
  stored_is email "ann@example.com" || die "$tag: the e-mail was not kept"
  tail -n +"$((m + 1))" "$log" | grep -E 'route /' | grep -vqE 'route /login$' &&
    die "$tag: a route other than /login followed the sign-out"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  grep -rqF "$password" "$app" && die "$tag: the password reached the log or a file"
  [ $fail -ne 0 ] && { echo "--- $tag log"; grep -E 'route|http|WARN|account' "$log" | tail -n 40; }
}

run en light en_light "Ann Lee"
run zh_CN dark zh_dark "An Zhang"

kill "$runner_pid" 2>/dev/null; wait "$runner_pid" 2>/dev/null
rm -rf "$home"
[ $fail -eq 0 ] && echo "account flow ok"
exit $fail
