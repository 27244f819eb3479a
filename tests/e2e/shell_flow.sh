#!/usr/bin/env bash
# The main window end to end: with one local record the program opens on "/", the side
# bar's tabs switch pages, the close button asks first, Cancel keeps the program and
# Confirm ends it; without records it opens on "/login". Screenshots of every step go
# to the given folder. Needs an X display (make test runs under Xvfb).
set -uo pipefail
program=$1
shots=$2
fixture=$3
wm_delete=$4
fail=0
die() { echo "FAIL: $*"; fail=1; }
# Every click waits for the program's answer (a tab, a drawn or closed alert) instead of a
# fixed pause.
click_pause=0
source "$(dirname "$0")/flow_lib.sh"   # start_app, click, confirm

start() {  # home -> sets pid, wid, log
  local home=$1
  log=$home/app.log
  # After the splash has decided.
  start_app 'navigator root: (/|/login) settled$'
}
shot() { import -window root "$shots/$1.png"; }
running() { kill -0 "$pid" 2>/dev/null; }
stopped() { ! running; }

# 1. A local record made without an account: the main window.
home=$(mktemp -d)
mkdir -p "$home/Documents/Moravin"
cp "$fixture" "$home/Documents/Moravin/item_table.box"
if start "$home"; then
  grep -q 'route /$' "$log" || die "with a local record the main window did not open"
  shot shell_main
  m=$(mark)
  click 30 155   # tab 1: notes
  logged_since "$m" 'tab 1$' || die "the notes tab did not open"
  shot shell_tab_notes
  m=$(mark)
  click 30 105   # back to tab 0
  logged_since "$m" 'tab 0$' || die "the home tab did not open"
  width=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1]}')
  m=$(mark)
  click $((width - 23)) 15   # the caption's close button
  dialog_drawn "$m" alert   # close asks for confirmation
  shot shell_confirm_close
  # Cancel and Confirm share the alert's action row at the window's centre.
  row=$(grep -o 'alert actions at [0-9]* [0-9]* [0-9]*' "$log" | tail -1)
  read -r _ _ _ ax ay aw <<<"$row"
  m=$(mark)
  click $((ax + aw / 4)) "$ay"   # Cancel
  dialog_closed "$m" alert   # Cancel closes it
  running || die "Cancel ended the program"
  shot shell_after_cancel
  m=$(mark)
  click $((width - 23)) 15
  dialog_drawn "$m" alert
  confirm
  eventually stopped
  if running; then die "Confirm did not end the program"; kill "$pid"; else wait "$pid"; say "ok: Confirm ended with status $?"; fi
fi
rm -rf "$home"

# 2. No account, no records: the sign-in window; the desktop's close request asks there too.
home=$(mktemp -d)
if start "$home"; then
  grep -q 'route /login$' "$log" || die "without records the sign-in window did not open"
  shot shell_login
  "$wm_delete" "$wid"
  logged_since 0 'dialog [0-9]+ opened: alert$' || die "a close request on /login did not ask"
  dialog_drawn 0 alert
  running || die "a close request on /login ended the program"
  shot shell_login_confirm_close
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
fi
rm -rf "$home"
[ $fail -eq 0 ] && say "shell flow ok"
exit $fail
