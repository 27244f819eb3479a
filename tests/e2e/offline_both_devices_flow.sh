#!/usr/bin/env bash
# Two devices of one account edit one day while the local service is stopped, on a fixed
# day (faketime, Tuesday 10 March 2026, Shanghai time): the day holds "seed"; the service
# stops; the first device adds a line, the second another, each closing its card; the
# service starts again and nothing is pressed. Both devices reconnect within moments of
# each other and usually both read the index before either uploads, so one upload is made
# from an older version than the one the other just stored. Both lines must end on both
# devices and in the service, round after round (ten rounds, each adding two lines).
# Screenshots go to the given folder. Needs an X display and a session bus.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
faketime_lib=$4
show_device=$5   # prints the records of a documents folder (tests/sync_device ... show)
program=$runlocal
failed_shot=offline_both_failed
app_lines='route|sync|ws|WARN|CRIT|http'
click_pause=0 shot_pause=0
export TZ=Asia/Shanghai
source "$(dirname "$0")/local_service_lib.sh"
source "$(dirname "$0")/local_service_devices.sh"
rounds=${MORAVIN_ROUNDS:-10}
day=zqcal_mdays_20260310

has_lines() {  # text word...: every word stands in the text exactly once
  local text=$1 w
  shift
  for w in "$@"; do [ "$(grep -oE "(^|[]|])$w(\||$)" <<<"$text" | wc -l)" = 1 ] || return 1; done
}
settled_with() {  # word...: both devices and the service hold every word once
  has_lines "$(service_day)" "$@" || return 1
  has_lines "$(device_day a)" "$@" && has_lines "$(device_day b)" "$@"
}
report() { day_report; }  # what each holds, for a failure
# Whether the device's reconnection waits on the held service: one began after the hold,
# or the device got in before it (that round then collides less, but still counts).
waiting() {  # device
  local dlog mark
  eval "dlog=\$${1}_log mark=\$${1}_mark"
  log=$dlog logged_after "$mark" 'connectStatus = connecting$' ||
    [ "$(grep -oE 'connectStatus = [a-z]+$' "$dlog" | tail -n1)" = 'connectStatus = connected' ]
}
add_line() {  # device text: typed as a new last line of Tuesday 10 March, the card closed
  use "$1"
  open_day 2 2
  xdotool key --delay 40 ctrl+End Return
  xdotool type --delay 40 "$2"
  close_day
}

# Both devices signed in; the first gives the day its first line.
register a offline_both
sign_in a
served 'notification socket opened'
keep a
mid=$(account_mid)
[ -n "$mid" ] || die "no account in the service"
device b
sign_in b
served 'notification socket opened' 2
keep b
use a
open_day 2 2
xdotool type --delay 40 "seed"
close_day
eventually settled_with seed || { report; die "the seed line never reached both devices"; }

words=(seed)
for round in $(seq "$rounds"); do
  # Where the round begins in each device's log: what they schedule from here on (a
  # reconnection, a retried sync) is what the waits below allow for.
  a_round=$(wc -l <"$a_log") b_round=$(wc -l <"$b_log")
  bash "$runlocal" --stop >/dev/null
  served 'stopped' "$round"
  for d in a b; do
    use "$d"
    m=$(mark)
    add_line "$d" "off${d^^}$round"
    logged_since "$m" 'cloud sync button: idle' || die "round $round: $d's sync during the outage never ended"
  done
  words+=("offA$round" "offB$round")
  start_service_again || die "round $round: the service did not start again"
  # The service is held until both devices' next reconnection waits on it, and then goes
  # on: both sockets open together, as when a service comes back from a stop that dropped
  # them both at once (a device's focus reconnects it at once, so the flow's clicks on
  # one window and then the other left their retries apart).
  service_pid=$(cat "$work/service/service.pid")
  kill -STOP "$service_pid"
  a_mark=$(wc -l <"$a_log") b_mark=$(wc -l <"$b_log")
  # A long outage on a busy machine takes a device past its quick reconnections to its
  # slower schedule, which the wait allows for.
  on_schedule "$a_log" "$a_round" -- waiting a && on_schedule "$b_log" "$b_round" -- waiting b ||
    { kill -CONT "$service_pid"; die "round $round: no reconnection"; }
  kill -CONT "$service_pid"
  # Nothing pressed: both reconnect, sync and take in what the other sent.
  wait_limit_s=60 on_schedule "$a_log" "$a_round" "$b_log" "$b_round" -- settled_with "${words[@]}" ||
    { report; die "round $round: a line was lost"; }
  echo "round $round: both lines everywhere"
done
use a
shot offline_both_after
echo "offline both devices flow ok"
