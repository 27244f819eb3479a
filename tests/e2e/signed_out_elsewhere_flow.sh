#!/usr/bin/env bash
# A device signed out from elsewhere, against the local service through the script
# `make run` runs (scripts/run-local), on a fixed day (faketime, Tuesday 10 March 2026,
# Shanghai time). The program registers and signs in; another device of the account (a
# phone, making its requests as the program makes them) signs in too. With a line typed
# into an open day card, the phone changes the password: the program shows the sign-in
# page with the notice that its sign-in has expired, by itself, and the line is in the
# day's record. Signed in again with the new password, the program is signed off by the
# phone from the list of online devices, with a line typed into another day: the same
# again. Screenshots go to the given folder. Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
program=$runlocal
failed_shot=signed_out_elsewhere_failed
app_lines='route|ws|auth|toast|WARN|CRIT|http|dialog'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"
expired='shown error: Login credentials have expired, please log in again'

register a signed_out_elsewhere
sign_in a
served 'notification socket opened'
phone=$(phone_cookie) || die "the phone did not sign in"

# The sign-out both times, heard from the notification socket the service refused: the
# sign-in page with the notice, and the line typed into the open card in the day's record.
signed_out() {  # from line what
  settled "$1" /login || die "$3: the program did not show the sign-in page"
  echo "$3: the sign-in page came $((SECONDS - asked)) s after the phone's request"
  logged_since "$1" "$expired" || die "$3: the program gave no notice"
  logged_after "$1" "refused the socket's session" || die "$3: the sign-out did not come from the refused socket"
  eventually holds item_table "$2" || die "$3: the line typed into the open card was not kept"
}

# 1. The phone changes the password while a line is typed into Tuesday's open card.
open_day 2 2
type_text "keptone"   # handled before the sign-out comes
new_password="$password-new"
m=$(mark) asked=$SECONDS
[[ $(api_cookie=$phone api POST api/users/account/change/password \
  "{\"oldpassword\":\"$password\",\"password\":\"$new_password\"}") == *'"result":1'* ]] ||
  die "the phone could not change the password"
signed_out "$m" keptone "a password changed elsewhere"
shot signed_out_elsewhere_password

# 2. Signed in again; the phone signs the program off while a line is typed into Thursday.
password=$new_password
m=$(mark)
fill_sign_in "$email" "$password"
xdotool key --window "$wid" Return
settled "$m" / || die "the program did not sign in again"
keyring_answered "$m"
served 'notification socket opened' 2
open_day 4 2
type_text "kepttwo"
desk=$(api_cookie=$phone api GET api/user/online | python3 -I -c 'import json, sys
print(next(d["uuid"] for d in json.load(sys.stdin)["vdata"] if d["pcname"] != "Ann'"'"'s phone"))') ||
  die "the program is not among the online devices"
m=$(mark) asked=$SECONDS
[[ $(api_cookie=$phone api GET "api/user/offline/s1/$desk") == *'"result":1'* ]] ||
  die "the phone could not sign the program off"
signed_out "$m" kepttwo "signed off from another device"
shot signed_out_elsewhere_offline

grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "critical messages in the log"
grep -rqF "$password" "$work/a" && die "the password reached a file of the device's HOME"
echo "signed out elsewhere flow ok"
