#!/usr/bin/env bash
# The system-calendar import page end to end: the real program on a private session bus
# that starts the desktop's calendar store on demand (HOME and XDG_* of the bus, and so of
# the store's daemons, are temporary), reached through the test-only route hook. Turning
# the switch on asks for an import; the import button's alert cancels without one and
# confirms with one; screenshots in light English and dark Chinese. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
mkdir -p "$shots"
fail=0
die() { echo "FAIL: $*"; fail=1; }

run() {  # language mode name -> screenshots, clicks
  local home log pid wid
  home=$(mktemp -d)
  mkdir -p "$home/Documents/Moravin" "$home/run"
  cp "$fixture" "$home/Documents/Moravin/item_table.box"
  printf '{"current_language":"%s","theme_mode":"%s"}' "$1" "$2" >"$home/Documents/Moravin/MoravinStorage.gs"
  cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=$home/run</listen><auth>EXTERNAL</auth>
<standard_session_servicedirs/>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
  log=$home/app.log
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    GSETTINGS_BACKEND=memory MORAVIN_TEST_ROUTE=/importsyscal G_MESSAGES_DEBUG=moravin \
    dbus-run-session --config-file="$home/bus.conf" -- "$program" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 150); do grep -q 'route /importsyscal' "$log" && break; sleep 0.1; done
  grep -q 'route /importsyscal' "$log" || die "$3: the import page did not open"
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Moravin$' | head -n1)
  sleep 1
  import -window root "$shots/syscal_$3.png"
  click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.8; }
  asks() { grep -c 'syncSysCalendar$' "$log"; }
  click 1230 150   # the switch: on, and an import is asked for
  [ "$(asks)" -eq 1 ] || die "$3: turning the switch on asked for no import"
  click 653 757    # the import button: the alert
  grep -q 'opened: alert' "$log" || die "$3: the import button opened no alert"
  import -window root "$shots/syscal_${3}_alert.png"
  click 483 447    # Cancel
  [ "$(asks)" -eq 1 ] || die "$3: Cancel asked for an import"
  click 653 757
  click 797 447    # Import
  [ "$(asks)" -eq 2 ] || die "$3: confirming asked for no import"
  for _ in $(seq 100); do grep -q 'events from' "$log" && break; sleep 0.1; done
  grep -q 'events from [0-9]* calendars' "$log" || die "$3: the desktop's calendar store was not read"
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  [ $fail -ne 0 ] && tail -n 30 "$log"
  rm -rf "$home"
}

run en light en_light
run zh_CN dark zh_dark
[ $fail -eq 0 ] && echo "system calendar import page ok"
exit $fail
