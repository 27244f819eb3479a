#!/usr/bin/env bash
# A first run against the local service, through the script `make run` runs
# (scripts/run-local), on a fixed day (faketime, Tuesday 10 March 2026, Shanghai time):
# from a fresh HOME the program opens the sign-in page; an account is registered with the
# code read from the service's log and signs in; a line typed into a day and an event made
# from the day card reach the service. The service is then stopped, and a second program
# with a HOME of its own (a second device) starts it again through the same script, signs
# in to the same account and gets both with nothing pressed. Before that, two lines typed
# on the first program while the service is stopped leave by themselves once it is back,
# and the second program gets them too. A line typed on the second
# program reaches the first by the notification push, with nothing pressed there. Then the
# first device signs out, a guesser sends wrong passwords for the address (30, then on and
# on, each the moment the account's wait lets it) and the first device signs in again by
# keys: it gets in at once, its device token passing the wait the guesser keeps up. Last,
# run-local finds the running service and starts no other.
# Screenshots go to the given folder. Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
program=$runlocal
failed_shot=local_service_failed
app_lines='route|sync|ws|WARN|CRIT|http'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"

# 1. The first device: registration with the code from the service's log.
register a local_service
sign_in a
served 'notification socket opened'

# A line in Tuesday 10 March, an event from Wednesday 4 March's card.
open_day 2 2
xdotool type --delay 40 "milk"
close_day
served 'POST api/data/v1/upload 200'
open_day 3 1
xdotool type --delay 40 "swim"
m=$(mark)
await 'day editor tool editor-event at '
click_place 'day editor tool editor-event'
dialog_drawn "$m" common
await 'event editor save at '
click_place 'event editor save'
await 'dialog [0-9]+ closed: common' 2
close_day
served 'POST api/event/v1/upload 200'
shot local_service_first_device

# An outage: two lines typed while the service is stopped are uploaded once it answers
# again, with nothing pressed.
bash "$runlocal" --stop >/dev/null
served 'stopped'
uploads=$(grep -c 'POST api/data/v1/upload 200' "$slog")
for day in "5 eggs" "6 tea"; do
  set -- $day
  open_day "$1" 2
  m=$(mark)
  xdotool type --delay 40 "$2"
  close_day
  logged_since "$m" 'cloud sync button: idle' || die "the sync during the outage never ended"
done
holds item_table tea || die "the lines typed during the outage were not saved"
# On the devices' day, as the first start (through a device's run-local) was: the service
# ends sessions unused for a month by its own clock.
start_service_again || die "the service did not start again"
served 'POST api/data/v1/upload 200' $((uploads + 1))
shot local_service_after_outage
a_pid=$pid a_wid=$wid a_log=$log a_home=$home

# 2. The service stops; the second device's run-local starts it again on the same data.
bash "$runlocal" --stop >/dev/null
served 'stopped' 2
device b
grep -q 'run-local: started the service' "$log" || die "the second run-local did not start the service again"
sign_in b
# Nothing pressed: the service tells the new socket what changed before it opened.
eventually holds item_table milk || die "the second device never got the day's line by itself"
eventually holds event_table swim || die "the second device never got the event by itself"
for line in eggs tea; do
  on_devices_schedule holds item_table "$line" || die "the line '$line' typed during the outage never reached the service"
done
# The cloud button syncs too (a press during the sync that is still running is not taken:
# that run's end is the idle line then).
m=$(mark)
await 'cloud sync button at '
click_place 'cloud sync button'
logged_since "$m" 'cloud sync button: idle' || die "the second device's sync never ended"
served 'notification socket opened' 3   # a's socket came back after the restart, b's opened
shot local_service_second_device

# 3. A line typed on the second device reaches the first by the push alone.
open_day 4 2
xdotool type --delay 40 "bread"
close_day
served '"sync"'
pid=$a_pid wid=$a_wid log=$a_log home=$a_home
eventually holds item_table bread || die "the first device never got the second one's line"
xdotool windowraise "$wid"
shot local_service_pushed

# 4. Signed out, the first device signs in again by keys while a guesser keeps the
# account waiting: its device token lets it in at once.
m=$(mark)
click_place "side bar avatar"
logged_since "$m" 'setting row 9 at' || die "the account tab laid out no sign-out button"
settled "$m" /accountset
m=$(mark)
click_place "setting row 9"
logged_since "$m" 'alert actions at' || die "signing out asked nothing"
dialog_drawn "$m" alert
m=$(mark)
confirm
settled "$m" /login
guess() {  # the errorid of one wrong password for the address
  api POST api/email/app/login "{\"username\":\"$email\",\"password\":\"wrong-$1\"}" |
    grep -oE '"errorid":[0-9]+' >>"$work/guesses"
}
refused() { grep -c '"errorid":10007' "$work/guesses"; }
more_refused() { [ "$(refused)" -gt "$1" ]; }
for i in $(seq 30); do guess "$i"; done
(while :; do guess again; sleep 0.1; done) &
guesser=$!
pids+=("$guesser")
eventually more_refused 0 || die "the guesser never made the account wait"
m=$(mark)
xdotool windowfocus --sync "$wid"   # the keys go to the first device's window, not the second's
fill_sign_in "$email" "$password"
xdotool key --window "$wid" Return
settled "$m" / || die "the guesser kept the device out"
logged_after "$m" 'too many failed attempts' && die "the device was told to wait"
eventually more_refused "$(refused)" || die "the account stopped making the guesser wait"
kill "$guesser"
shot local_service_signed_in_past_guesser
for l in "$work"/a/app.log "$work"/b/app.log; do
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$l" && die "critical messages in $l"
done
grep -rqF "$password" "$work/a" "$work/b" && die "the password reached a file of a device's HOME"
# Another start finds the running service and keeps it.
# (its output read whole: a reader that quits at the first line would fail its second one)
again=$(bash "$runlocal" --service) || die "run-local failed to find the running service: $again"
[[ $again == *'using the service already listening'* ]] || die "run-local did not reuse the service: $again"
[ "$(grep -c 'listening on' "$slog")" = 3 ] || die "another service was started"  # the first, after the outage, the second device's
echo "local service flow ok"
