#!/usr/bin/env bash
# The sign-in page end to end against the standalone fake cloud: "/login" in English, a
# malformed address and a wrong password keep the page (no sign-in), the right password
# signs in to "/", and the password reaches neither the log nor a file of the test
# HOME. Then a browser sign-in: the fake browser (a URL handler in the test HOME) sends
# the code over the relay and the program lands on "/". Last, in Chinese and dark: the
# registration form with its code countdown creates an account that then signs in, and
# neither its password nor the code reaches the log or a file. Screenshots of every step.
set -uo pipefail
program=$1
runner=$2
shots=$3
fail=0
die() { echo "FAIL: $*"; fail=1; }
source "$(dirname "$0")/flow_lib.sh"   # start_app
. "$(dirname "$0")/fake_cloud_env.sh"
start_fake_cloud "$runner"
# An unlocked keyring as a desktop session has: the sign-ins' cookies go there without a
# password prompt over the window.
start_keyring "$home/keyring" || exit 1
password='Secret-pw-42'
ctl POST "control/account?email=ann@example.com&password=$password" >/dev/null

start() {  # home -> pid, wid, log
  local home=$1
  log=$home/app.log
  start_app 'navigator root: (/|/login) settled$' MORAVIN_SERVICE_BASE_URL="$base" G_MESSAGES_DEBUG=all
}
shot() { import -window root "$shots/$1.png"; }
type_into() {  # text: the field with the focus gets it
  xdotool type --delay 15 "$1"
}
# Keys and clicks reach the program in the order they were sent: nothing to wait for
# between them, only for what they make the program do.
key() { xdotool key --window "$wid" "$@"; }
focus_email() {  # the e-mail field is the first focusable child of the card
  xdotool mousemove --window "$wid" "$ex" "$ey" click 1
}
# Waits until the request of the loading layer opened after line `from` was answered.
answered() {  # from what
  logged_since "$1" 'dialog [0-9]+ closed: loading$' || die "$2 was never answered"
}

app=$home/app1
mkdir -p "$app"
if start "$app"; then
  grep -q 'route /login$' "$log" || die "without an account the sign-in page did not open"
  shot login_en_light
  geo=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
  width=${geo%x*}; height=${geo#*x}
  ex=$((width / 2)); ey=$((height / 2 - 65))   # the e-mail field of the centred card

  focus_email
  type_into "ann@example"
  key Tab
  type_into "$password"
  key Return
  logged_since 0 'emailLogin not sent: emailInvalid' || die "no invalid-address warning"
  shot login_malformed
  [ "$(count api/email/app/login)" = 0 ] || die "a malformed address was sent"

  focus_email
  key ctrl+a
  type_into "ann@example.com"
  key Tab
  key ctrl+a
  type_into "wrong-pw"
  m=$(mark)
  key Return
  eventually counted api/email/app/login 1 || die "the sign-in was not sent"
  answered "$m" "the wrong password's sign-in"
  shot login_wrong_password
  grep -q 'route /$' "$log" && die "a wrong password signed in"

  key ctrl+a
  type_into "$password"
  key Return
  settled 0 / || die "the right password did not lead to /"
  shot login_signed_in
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  grep -rqF "$password" "$app" && die "the password reached the log or a file of the test HOME"
fi
[ $fail -ne 0 ] && { echo "--- app log"; grep -E 'login|http|WARN|route' "$log" | tail -n 40; }

# Browser sign-in: the desktop's handler of http addresses is a fake browser that plays
# the user signing in with Google: it hands the relay key of the address to the fake
# cloud, which sends the login notice over that relay.
app=$home/app2
mkdir -p "$app/.local/share/applications" "$app/.config"
cat >"$app/fake-browser" <<SCRIPT
#!/usr/bin/env bash
echo "\$1" >>"$app/opened"
cid=\$(printf '%s' "\$1" | sed -n 's/.*[?&]cid=\([^&]*\).*/\1/p')
curl -sf -X POST "${base}control/relay/login?cid=\$cid&type=google&email=bob@example.com" >/dev/null
SCRIPT
chmod +x "$app/fake-browser"
printf '[Desktop Entry]\nType=Application\nName=Fake browser\nExec=%s %%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' \
  "$app/fake-browser" >"$app/.local/share/applications/fake-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n' \
  >"$app/.config/mimeapps.list"
if start "$app"; then
  grep -q 'route /login$' "$log" || die "without an account the sign-in page did not open"
  geo=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
  width=${geo%x*}; height=${geo#*x}
  xdotool mousemove --window "$wid" $((width / 2)) $((height / 2 + 250)) click 1   # the Google button
  eventually logged_after 0 'route /$' || die "the browser sign-in did not lead to /"
  grep -q 'api/google/oauth/login?lang=usa&cid=' "$app/opened" 2>/dev/null || die "the browser got no Google sign-in page"
  [ "$(count api/google/app/login)" = 1 ] || die "the code was not exchanged exactly once"
  settled 0 /
  shot login_browser_signed_in
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  [ $fail -ne 0 ] && { echo "--- app log"; grep -E 'login|ws\]|WARN|route' "$log" | tail -n 40; }
fi

# Chinese and dark, from a store that says so: registration, then sign-in with it.
app=$home/app3
mkdir -p "$app/Documents/Moravin"
chmod 700 "$app/Documents/Moravin"
printf '{"current_language":"zh_CN","theme_mode":"dark"}' >"$app/Documents/Moravin/MoravinStorage.gs"
newpw='Neo-pw-7731'
code=246810
if start "$app"; then
  grep -q 'route /login$' "$log" || die "without an account the sign-in page did not open"
  shot login_zh_dark
  geo=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
  width=${geo%x*}; height=${geo#*x}
  cx=$((width / 2)); cy=$((height / 2))
  m=$(mark)
  xdotool mousemove --window "$wid" $((cx + 48)) $((cy + 123)) click 1   # "注册账号"
  dialog_drawn "$m" common
  shot regist_zh_dark
  xdotool mousemove --window "$wid" "$cx" $((cy - 241)) click 1   # e-mail
  type_into "neo@example.com"
  m=$(mark)
  xdotool mousemove --window "$wid" $((cx + 113)) $((cy - 176)) click 1      # get the code
  eventually counted api/email/app/register/code 1 || die "no code was asked for"
  answered "$m" "the code request"
  shot regist_countdown
  xdotool mousemove --window "$wid" $((cx - 50)) $((cy - 176)) click 1
  type_into "$code"
  xdotool mousemove --window "$wid" "$cx" $((cy - 111)) click 1
  type_into "Neo"
  xdotool mousemove --window "$wid" "$cx" $((cy - 46)) click 1
  type_into "$newpw"
  m=$(mark)
  key Return                                                                    # the last field submits
  eventually counted api/email/app/register 1 || die "the registration was not sent"
  eventually logged_after 0 'regist done' || die "the registration did not succeed"
  logged_since "$m" 'dialog [0-9]+ closed: common$' || die "the registration form stayed open"
  shot regist_done
  grep -q 'route /$' "$log" && die "registering signed in"

  focus_email
  key ctrl+a
  type_into "neo@example.com"
  key Tab
  type_into "$newpw"
  key Return
  settled 0 / || die "the new account did not sign in"
  shot login_zh_dark_signed_in
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  grep -rqF "$newpw" "$app" && die "the new password reached the log or a file of the test HOME"
  grep -rqF "$code" "$app" && die "the code reached the log or a file of the test HOME"
  [ $fail -ne 0 ] && { echo "--- app log"; grep -E 'login|account-form|http|WARN|route' "$log" | tail -n 40; }
fi

kill "$runner_pid" 2>/dev/null; wait "$runner_pid" 2>/dev/null
rm -rf "$home"
[ $fail -eq 0 ] && echo "login flow ok"
exit $fail
