#!/usr/bin/env bash
# The launcher ctest starts every test program with: the program's status comes back as
# it is, two programs at once get separate displays and buses, a client without the
# display's cookie is refused, --no-display gives a bus but no display, a program
# started with a fixed clock is not handed a shared clock that is gone, a key held down
# types once, and no process of a run outlives it, however the run ends.
set -uo pipefail
launcher=$1
faketime_lib=$2
fail=0
die() { echo "FAIL: $*"; fail=1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for status in 0 1 3 139; do
  bash "$launcher" sh -c "exit $status"
  got=$?
  [ "$got" -eq "$status" ] || die "a program ending with $status was reported as $got"
done

bash "$launcher" --no-display sh -c 'kill -SEGV $$' 2>/dev/null
got=$?
[ "$got" -eq 139 ] || die "a program killed by SIGSEGV was reported as $got"

# Each run notes its display and bus, then waits until both runs have written theirs, so
# the two overlap in time.
probe='echo "$DISPLAY $DBUS_SESSION_BUS_ADDRESS" >"$1"; xdpyinfo >/dev/null || exit 9
  until [ -s "$2" ] && [ -s "$3" ]; do sleep 0.1; done'
bash "$launcher" timeout 30 bash -c "$probe" probe "$out/a" "$out/a" "$out/b" &
first=$!
bash "$launcher" timeout 30 bash -c "$probe" probe "$out/b" "$out/a" "$out/b" || die "the second run failed"
wait "$first" || die "the first run failed"
read -r display_a bus_a <"$out/a"
read -r display_b bus_b <"$out/b"
[ -n "$display_a" ] && [ "$display_a" != "$display_b" ] || die "two runs shared display '$display_a'"
[ -n "$bus_a" ] && [ "$bus_a" != "$bus_b" ] || die "two runs shared a session bus"

bash "$launcher" sh -c 'XAUTHORITY=/nonexistent xdpyinfo >/dev/null 2>&1' &&
  die "a client without the cookie was let in"

bash "$launcher" --no-display sh -c '[ -z "${DISPLAY:-}" ] && [ -n "$DBUS_SESSION_BUS_ADDRESS" ]' ||
  die "--no-display did not give a bus without a display"

# ctest preloads the fixed clock into the launcher's shell as well. The clock library
# hands its children the names of a clock shared through a semaphore, which the shell's
# subshell of the display's start removes; a program given the names of one already
# removed makes its own under its PID and cannot start when a killed process left a
# semaphore under that PID. The names the program got are in the environment it was
# started with (/proc/<pid>/environ), not in its own variables, which its copy of the
# library sets again.
LD_PRELOAD=$faketime_lib FAKETIME="@2024-05-15 10:00:00" bash "$launcher" sh -c '
  shared=$(tr "\0" "\n" </proc/$$/environ | sed -n "s/^FAKETIME_SHARED=\([^ ]*\).*/\1/p")
  [ -z "$shared" ] || [ -e "/dev/shm/sem.${shared#/}" ] || { echo "handed $shared"; exit 1; }' ||
  die "a program with a fixed clock was handed a shared clock that is gone"

# A key held longer than the X server's usual repeat delay (660 ms), as a key whose release
# comes late on a busy machine is, gives one press. A second key marks the end: once the
# window got it, every event of the held one came before.
held='xev -event keyboard >"$1" &
  win=$(xdotool search --sync --onlyvisible --name "^Event Tester$") &&
    xdotool windowfocus --sync "$win" keydown a sleep 1.5 keyup a key b &&
    until grep -q "keysym 0x62, b)" "$1"; do sleep 0.1; done
  status=$?
  kill $!
  exit $status'
bash "$launcher" timeout 60 bash -c "$held" held "$out/keys" || die "the held key's window never got its keys"
presses=$(grep -A2 '^KeyPress event' "$out/keys" | grep -c 'keysym 0x61, a)')
[ "$presses" = 1 ] || die "a key held down was pressed $presses times"

# The run's processes end with it, daemons that left its process tree included (a bus
# started with --fork, a program started apart with setsid), whether the program ends by
# itself or the run is stopped as ctest stops a test at its limit: SIGKILL to the launcher
# and each process under it, and nothing else. Every process of a run carries its mark
# (run_mark=<prefix><ending>) in its environment.
marks=run_isolated_test_$$_${RANDOM}_
marked() { grep -lzE "^run_mark=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }  # mark (a prefix)
none_left() { [ -z "$(marked "$1")" ]; }
trap 'marked "$marks" | xargs -r kill -KILL 2>/dev/null; rm -rf "$out"' EXIT
stop_tree() {  # pid: as ctest does, the process held, those under it killed, then it
  local child
  kill -STOP "$1" 2>/dev/null
  for child in $(ps -o pid= --ppid "$1"); do stop_tree "$child"; done
  kill -KILL "$1" 2>/dev/null
}
daemons='dbus-daemon --session --fork --print-pid=1 >/dev/null && (setsid sleep 600 </dev/null >/dev/null 2>&1 &) &&
  touch "$1" && [ "$2" = ends ] || sleep 600'
for ending in ends stopped; do
  rm -f "$out/started"
  env run_mark="$marks$ending" bash "$launcher" --no-display bash -c "$daemons" daemons "$out/started" "$ending" &
  run=$!
  if [ "$ending" = stopped ]; then
    for _ in $(seq 300); do [ -e "$out/started" ] && break; sleep 0.1; done
    stop_tree "$run"
  fi
  wait "$run" 2>/dev/null
  [ -e "$out/started" ] || die "the run that $ending never started its daemons"
  # The launcher's end, or its guard's, has a bound of its own; this one is above it.
  for _ in $(seq 600); do none_left "$marks$ending" && break; sleep 0.1; done
  none_left "$marks$ending" ||
    die "processes of a run that $ending outlived it: $(marked "$marks$ending" | xargs -r ps -o pid=,args= -p)"
done

[ "$fail" -eq 0 ] && echo "run_isolated ok"
exit "$fail"
