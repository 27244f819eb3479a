#!/usr/bin/env bash
# The system-calendar import page end to end: the real program on a private session bus
# that starts the desktop's calendar store on demand (HOME and XDG_* of the bus, and so of
# the store's daemons, are temporary), reached through the test-only route hook, at a
# fixed day (2024-03-20). The store holds three events, put there by the seeder on the
# same bus. Turning the switch on imports them ("Successfully import 3 data"); the import
# button's alert cancels without an import and confirms with one; back on the home grid
# the imported lines and the weekly event show. Runs in light English and dark Chinese;
# Korean and Traditional Chinese only show the page. Needs an X display.
set -uo pipefail
program=$1
shots=$2
fixture=$3
seed=$4
faketime_lib=$5
mkdir -p "$shots"
fail=0
die() { echo "FAIL: $*"; fail=1; }
export TZ=Asia/Shanghai

run() {  # language mode name [toast of the import: walks the page]
  local home log session wid name=$3 toast=${4:-}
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
  # The seeder runs on the same bus first; only the program gets the fixed day.
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    GSETTINGS_BACKEND=memory MORAVIN_TEST_ROUTE=/importsyscal G_MESSAGES_DEBUG=moravin \
    dbus-run-session --config-file="$home/bus.conf" -- bash -c \
    '{ [ -z "$2" ] || "$2"; } && echo $$ >"$4" &&
     LD_PRELOAD=$3 FAKETIME="@2024-03-20 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 exec "$1"' \
    _ "$program" "${4:+$seed}" "$faketime_lib" "$home/app.pid" >"$log" 2>&1 &
  session=$!
  # Bounded waits for a line of the log (300 x 0.1 s: a busy machine answers slowly).
  logged() { for _ in $(seq 300); do grep -qE "$1" "$log" && return 0; sleep 0.1; done; return 1; }
  logged 'route /importsyscal' || die "$3: the import page did not open"
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Moravin$' | head -n1)
  logged 'navigator root: /importsyscal settled$' || die "$3: the import page never came to rest"
  import -window root "$shots/syscal_$3.png"
  click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
  asks() { grep -c 'syncSysCalendar$' "$log"; }
  asked() { for _ in $(seq 300); do [ "$(asks)" -ge "$1" ] && return 0; sleep 0.1; done; return 1; }
  # The n-th line matching a pattern.
  logged_times() { for _ in $(seq 300); do [ "$(grep -cE "$1" "$log")" -ge "$2" ] && return 0; sleep 0.1; done; return 1; }
  imported() {  # waits for the n-th toast of the three imported events
    for _ in $(seq 300); do [ "$(grep -c "shown success: $toast" "$log")" -ge "$1" ] && return 0; sleep 0.1; done
    die "$name: no toast '$toast' (x$1)"
  }
  if [ -n "${4:-}" ]; then
    click 1230 150   # the switch: on, and an import is asked for
    asked 1 && [ "$(asks)" -eq 1 ] || die "$3: turning the switch on asked for no import"
    imported 1
    import -window root "$shots/syscal_${3}_imported.png"
    click 653 757    # the import button: the alert
    logged 'opened: alert' || die "$3: the import button opened no alert"
    logged_times 'dialog [0-9]+ drawn: alert$' 1
    import -window root "$shots/syscal_${3}_alert.png"
    click 483 447    # Cancel
    logged_times 'dialog [0-9]+ closed: alert$' 1 || die "$3: Cancel did not close the alert"
    [ "$(asks)" -eq 1 ] || die "$3: Cancel asked for an import"
    click 653 757
    logged_times 'dialog [0-9]+ drawn: alert$' 2 || die "$3: the import button opened no second alert"
    click 797 447    # Import: again, the same three, nothing doubled
    asked 2 && [ "$(asks)" -eq 2 ] || die "$3: confirming asked for no import"
    imported 2
    grep -q 'events from [0-9]* calendars' "$log" || die "$3: the desktop's calendar store was not read"
    # The alert goes on a loop turn of its own: the click back would reach it before.
    logged_times 'dialog [0-9]+ closed: alert$' 2 || die "$3: Import did not close the alert"
    click 26 28      # back to the home grid
    logged 'navigator root: / settled$'   # for the screenshot: the grid has come to rest
    import -window root "$shots/syscal_${3}_grid.png"
  fi
  kill "$(cat "$home/app.pid" 2>/dev/null)" 2>/dev/null
  wait "$session" 2>/dev/null
  [ $fail -ne 0 ] && tail -n 30 "$log"
  rm -rf "$home"
}

run en light en_light 'Successfully import 3 data'
run zh_CN dark zh_dark '成功导入 3 条数据'
run ko light ko_light
run zh_TW dark zh_tw_dark
[ $fail -eq 0 ] && echo "system calendar import page ok"
exit $fail
