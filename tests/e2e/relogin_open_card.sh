#!/usr/bin/env bash
# A "relogin" pushed by the service while a day card is open with typed text, end to end
# against the standalone fake cloud on a fixed day (faketime, 10 March 2026, Shanghai
# time): the program signs out to the sign-in page and the text is in the day's record on
# disk; signed in again with the password and synced by the cloud button, the text
# reaches the cloud, where a second device finds it. Screenshots of the typed card and
# the sign-in page after the push. Needs an X display and a session bus.
app_lines='route|sync|ws|auth|login|WARN|CRIT|dialog'
source "$(dirname "$0")/other_device_flow.sh"
typed=typedbeforesignout
start_program

# Tuesday the 10th in the 1280 x 800 window: the third column of March's second week.
m=$(mark)
click 495 330
dialog_drawn "$m" position || stop
# Plain letters only (xdotool remaps a spare key for others, which a busy machine drops).
type_text "$typed" || stop   # handled before the push signs the program out
shot relogin_card_typed

m=$(mark)
[ "$(ctl POST control/ws/send '{"type":"relogin"}')" = '{"sent":1}' ] || die "no open socket to push to"
settled "$m" /login || stop
shot relogin_login_page
grep -q "$typed" < <(latest it_content) || die "the typed text is not in the day's record: $(latest it_content)"

# Signed in again: the day, changed while signed out of nothing, goes up with the sync.
fill_sign_in "$email" "$password"
m=$(mark)
xdotool key --window "$wid" Return
signed_in=$m
settled "$m" / || stop
await 'cloud sync button at' || stop
m=$(mark)
click_place 'cloud sync button'
# The sign-in may have started the upload of what is unsent by itself, and a press while
# it runs starts no other: either way a sync ran after the sign-in.
logged_since "$signed_in" 'cloud sync button: syncing' || die "no sync ran after the sign-in"
eventually sync_ended || die "the sync never ended"

other_device sync show || die "the second device did not sync"
grep -q "^day zqcal_mdays_20260310 .*$typed" "$other/out" || die "the typed text did not reach the cloud: $(cat "$other/out")"

[ $fail -ne 0 ] && stop
[ $fail -eq 0 ] && echo "relogin with an open card ok"
exit $fail
