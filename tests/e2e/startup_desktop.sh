#!/usr/bin/env bash
# Start-up against the desktop: the scale read through a fake "qdbus" sizes the window,
# a hanging "qdbus" does not hang the start, and a second start hands over to the first
# and ends with status 0. Needs an X display (make test runs under Xvfb).
set -uo pipefail
program=$1
shots=$2
mkdir -p "$shots"
fail=0
die() { echo "FAIL: $*"; fail=1; }

fakebin=$(mktemp -d)
fake() {  # scale-output compositing-output ("hang" sleeps)
  local s=$1 c=$2
  reply() { [ "$1" = hang ] && echo "exec sleep 60" || echo "printf '%s\\n' '$1'"; }
  cat >"$fakebin/qdbus" <<SH
#!/bin/sh
case "\$1" in
  com.deepin.daemon.Appearance) $(reply "$s");;
  com.deepin.wm) $(reply "$c");;
esac
SH
  chmod +x "$fakebin/qdbus"
}

run() {  # -> pid, wid, log, home
  home=$(mktemp -d)
  log=$home/app.log
  PATH=$fakebin:$PATH HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
    G_MESSAGES_DEBUG=moravin "$program" >"$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
  for _ in $(seq 300); do grep -qE "route (/|/login)$" "$log" && break; sleep 0.1; done
}
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"; }

# 1. Scale 1.25: a 1600 x 1000 window with a minimum of 1280 x 960.
fake "1.25" "TRUE"
run
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
[ "$geometry" = "1600x1000" ] || die "scale 1.25 gave a window of $geometry"
xprop -id "$wid" WM_NORMAL_HINTS | grep -q "minimum size: 1280 by 960" || die "scale 1.25 gave another minimum size"
import -window root "$shots/startup_scale_125.png"

# 2. A second start hands its empty list to the first and ends with status 0.
(HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config PATH=$fakebin:$PATH \
  timeout 20 "$program" >/dev/null 2>&1)
status=$?
[ "$status" -eq 0 ] || die "the second start ended with $status"
for _ in $(seq 300); do grep -q 'a later start: bringing the window to the front' "$log" && break; sleep 0.1; done
grep -q 'a later start: bringing the window to the front' "$log" || die "the first instance did not come forward"
kill -0 "$pid" 2>/dev/null || die "the first instance ended"
stop

# 3. A hanging desktop query does not hang the start: the window comes within the wait
# (30 s), while the fake query hangs for 60 s.
fake "hang" "hang"
run
[ -n "$wid" ] || die "with a hanging qdbus no window appeared"
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
[ "$geometry" = "1280x800" ] || die "a hanging qdbus gave a window of $geometry"
stop

rm -rf "$fakebin"
[ $fail -eq 0 ] && echo "start-up against the desktop ok"
exit $fail
