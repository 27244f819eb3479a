#!/usr/bin/env bash
# Starts the real program in a throw-away HOME, finds its window by title, takes a
# screenshot and closes it. Needs an X display (make test runs ctest under Xvfb).
set -euo pipefail
program=$1
shots=$2
mkdir -p "$shots"
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share G_MESSAGES_DEBUG=moravin \
  "$program" >"$home/app.log" 2>&1 &
pid=$!
wid=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
[ -n "$wid" ] || { echo "no window titled Moravin"; exit 1; }
# The screenshot once the window's content has gone out to the display.
for _ in $(seq 300); do grep -q 'window drawn' "$home/app.log" && break; sleep 0.1; done
grep -q 'window drawn' "$home/app.log" || { echo "the window was never drawn"; tail -n 20 "$home/app.log"; exit 1; }
import -window root "$shots/launcher_window.png"
[ -s "$shots/launcher_window.png" ] || { echo "no screenshot"; exit 1; }
xdotool windowclose "$wid" 2>/dev/null || xdotool key --window "$wid" alt+F4 || true
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
echo "window found: $wid; screenshot $shots/launcher_window.png"
