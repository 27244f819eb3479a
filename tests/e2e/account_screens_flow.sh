#!/usr/bin/env bash
# The account screens against the local service, through the script `make run` runs
# (scripts/run-local), in English light and in Chinese dark. An account is registered and
# signed in on a phone beforehand with the service's own requests; the program's browser
# sign-in, which the local service does not offer, says so in words; on its registration form a new
# password of seven letters is refused with the form's own words;
# then the program signs in to the account as a second device. Its devices page lists the
# phone and itself and signs the phone off; its sub-account page creates "Family" with the + button, renames it
# and deletes it, each change reaching the page through the service's push and list.
# Screenshots go to the given folder; a fourth argument, en_light or zh_dark, runs that
# language alone (the suite runs each as a test of its own: both in one ran near ten
# minutes on two busy cores). Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
part=${4:-all}
program=$runlocal
tables=$(cd "$(dirname "$0")/../../app/res/language/tables" && pwd)
failed_shot=account_screens_${part}_failed
app_lines='route|sub|account|online|toast|shown|WARN|CRIT|http'
click_pause=0
shot_pause=0.6   # for the screenshots only: a list's fill and a toast are drawn a frame later
source "$(dirname "$0")/local_service_lib.sh"
password='Screens-pw-2931'
bash "$runlocal" --service >/dev/null || die "run-local did not start the service"
served_count() { grep -cE "$1" "$slog"; }
# The translated text of a key in the run's language, as a grep -E pattern.
text_of() {
  python3 -I -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$tables/$lang.json" "$1" |
    sed 's/[][\\.*^$+?(){}|]/\\&/g'
}
# The names of the sub-account list the program stored last, one a line.
stored_subs() {
  python3 -I -c 'import json, sys
d = json.load(open(sys.argv[1]))
for s in json.loads(d.get("sub_account_list") or "{}").get("vdata", []): print(s.get("name", ""))' \
    "$home/Documents/Moravin/MoravinStorage.gs" 2>/dev/null
}
stored() {  # key: its value in the program's store (0 when absent)
  python3 -I -c 'import json, sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], 0))' \
    "$home/Documents/Moravin/MoravinStorage.gs" "$1" 2>/dev/null
}
second_sub_is() { [ "$(stored_subs | sed -n 2p)" = "$1" ]; }

run() {  # language theme tag browser-button
  lang=$1
  local theme=$2 tag=$3 browser_button=$4 email="ann-$3@example.com" m before
  # 1. The phone: registered and signed in through the service's own requests.
  register_by_api "$email" "$password"
  local phone
  read -r _ phone < <(phone_session "$email" "$password")
  [ -n "$phone" ] || die "$tag: the phone did not sign in"
  [[ $(curl -s --noproxy '*' --max-time 20 -H "cookie: $phone" "${base}api/user/info") == *'"result":1'* ]] ||
    die "$tag: the phone's session does not work"

  # 2. The program, a fresh HOME in the run's language and theme, on /login.
  home=$work/$tag
  mkdir -p "$home/Documents/Moravin"
  printf '{"current_language":"%s","theme_mode":"%s"}' "$lang" "$theme" >"$home/Documents/Moravin/MoravinStorage.gs"
  chmod 600 "$home/Documents/Moravin/MoravinStorage.gs"
  log=$home/app.log
  start_app 'navigator root: /login settled$' LANG=C.UTF-8 G_MESSAGES_DEBUG=all || die "$tag: did not start"
  pids+=("$pid")
  local cx=640 cy=400   # the 1280 x 800 window's middle: the sign-in card is centred on it

  # Browser sign-in (the G button; WeChat's in Chinese): the local service has no sign-in
  # page; its relay says so, and the page says browser sign-in is not available here,
  # without the relay's key.
  m=$(mark)
  click_place "login $browser_button"
  logged_since "$m" "shown warn: $(text_of browserSignInUnavailable)\$" || die "$tag: the browser sign-in told nothing"
  shot "${tag}_browser_sign_in"
  tail -n +"$((m + 1))" "$log" | grep -E 'shown (error|warn)' | grep -qE 'cid=|127\.0\.0\.1' &&
    die "$tag: a toast showed the sign-in page's address"

  # A password of seven letters on the registration form: the form says why, sends nothing.
  m=$(mark)
  xdotool mousemove --window "$wid" $((cx + 73)) $((cy + 121)) click 1   # "Regist Account"
  dialog_drawn "$m" common
  xdotool mousemove --window "$wid" "$cx" $((cy - 241)) click 1   # e-mail
  xdotool type --delay 15 "neo-$tag@example.com"
  xdotool mousemove --window "$wid" $((cx - 50)) $((cy - 176)) click 1   # code
  xdotool type --delay 15 "123456"
  xdotool mousemove --window "$wid" "$cx" $((cy - 111)) click 1   # nickname
  xdotool type --delay 15 "Neo"
  xdotool mousemove --window "$wid" "$cx" $((cy - 46)) click 1   # password
  xdotool type --delay 15 "Pw-1234"
  m=$(mark)
  before=$(served_count 'POST api/email/app/register ')
  xdotool key --window "$wid" Return   # the last field submits
  logged_since "$m" "shown warn: $(text_of pwdTooShort)\$" || die "$tag: no warning for a short password"
  shot "${tag}_short_password"
  [ "$(served_count 'POST api/email/app/register ')" = "$before" ] || die "$tag: the short password was sent"
  m=$(mark)
  xdotool key --window "$wid" Escape
  logged_since "$m" 'dialog [0-9]+ closed: common$' || die "$tag: Escape left the registration form open"

  # Signed in as the second device.
  fill_sign_in "$email" "$password"
  m=$(mark)
  xdotool key --window "$wid" Return
  settled "$m" / || die "$tag: did not sign in"
  keyring_answered "$m"

  m=$(mark)
  click_place "side bar avatar"
  settled "$m" /accountset || die "$tag: the avatar did not open the account tab"
  logged_since "$m" 'setting row 9 at' || die "$tag: the account tab was not laid out"

  # 3. The devices page: the phone and this program.
  m=$(mark)
  click_place "setting row 4"
  dialog_drawn "$m" common
  logged_since "$m" "online device 1 .* at " || die "$tag: the devices page did not list two devices"
  logged_since "$m" "online device 0 Ann's phone at " || die "$tag: the phone is not the first device"
  logged_after "$m" "online device 2 " && die "$tag: a third device was listed"
  shot "${tag}_devices"
  # The phone signed off from here: its session ends, the page closes.
  m=$(mark)
  click_place "online device 0 Ann's phone" 40   # its Offline button, at the card's right
  served "GET api/user/offline/s1/[0-9a-f]+ 200"
  logged_since "$m" "shown success: $(text_of offlineSuccess)\$" || die "$tag: no toast for the sign-off"
  logged_since "$m" 'dialog [0-9]+ closed' || die "$tag: the devices page stayed open after the sign-off"
  [[ $(curl -s --noproxy '*' --max-time 20 -H "cookie: $phone" "${base}api/user/info") == *'"errorid":-1002'* ]] ||
    die "$tag: the phone is still signed in"
  m=$(mark)
  click_place "setting row 4"
  dialog_drawn "$m" common
  logged_since "$m" "online device 0 .* at " || die "$tag: the devices page listed nothing after the sign-off"
  logged_after "$m" "online device 1 " && die "$tag: the phone was still listed"
  shot "${tag}_devices_after_offline"
  m=$(mark)
  click_place "account dialog close"
  logged_since "$m" 'dialog [0-9]+ closed' || die "$tag: the devices page did not close"

  # 4. The sub-account page: create, rename and delete "Family".
  m=$(mark)
  click_place "setting row 3"
  dialog_drawn "$m" common
  logged_since "$m" 'sub account row 0 .* at ' || die "$tag: the sub-account page listed nothing"
  m=$(mark)
  click_place "sub account add"
  dialog_drawn "$m" alert
  xdotool type --delay 15 "Family"
  shot "${tag}_sub_account_create"
  m=$(mark)
  xdotool key --window "$wid" Return
  served 'PUT api/users/subaccount/create/Family 200'
  logged_since "$m" "shown success: $(text_of subAccountCreateSuccess)\$" || die "$tag: no success toast"
  logged_since "$m" 'sub account row 1 Family at ' || die "$tag: the new sub-account never showed"
  eventually second_sub_is Family || die "$tag: the stored list is $(stored_subs | paste -sd,)"
  shot "${tag}_sub_account_created"

  m=$(mark)
  click_place "sub account modify 1"
  dialog_drawn "$m" alert
  xdotool key --window "$wid" ctrl+a
  xdotool type --delay 15 "Home"
  m=$(mark)
  xdotool key --window "$wid" Return
  served 'PUT api/users/subaccount/change/name/1/Home 200'
  logged_since "$m" 'sub account row 1 Home at ' || die "$tag: the new name never showed"
  shot "${tag}_sub_account_renamed"
  # The Modify button renames; it does not switch to the row's sub-account too.
  [ "$(stored current_sub_account)" = 0 ] || die "$tag: Modify switched to sub-account $(stored current_sub_account)"

  m=$(mark)
  click_place "sub account delete 1"
  dialog_drawn "$m" alert
  shot "${tag}_sub_account_delete_alert"
  m=$(mark)
  before=$(served_count 'GET api/users/subaccount/list')
  confirm
  served 'DELETE api/users/subaccount/delete/1 200'
  served 'GET api/users/subaccount/list' $((before + 1))
  eventually subs_one_left "$m" || die "$tag: the deleted sub-account stayed on the page"
  shot "${tag}_sub_account_deleted"
  [ "$(stored_subs | wc -l)" = 1 ] || die "$tag: the stored list is $(stored_subs | paste -sd,)"

  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "$tag: critical messages in the log"
  grep -qE 'Url not found|页面不存在' "$log" && die "$tag: a request was answered 'Url not found'"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
# After line `from`, the page was built again with the default row alone.
subs_one_left() {
  local last
  last=$(grep -nE 'sub account row 0 .* at ' "$log" | tail -n1 | cut -d: -f1)
  [ -n "$last" ] && [ "$last" -gt "$1" ] && ! tail -n +"$last" "$log" | grep -qE 'sub account row 1 '
}

case $part in en_light | all) run en light en_light google ;; esac
case $part in zh_dark | all) run zh_CN dark zh_dark wechat ;; esac
echo "account screens flow ok"
