#!/usr/bin/env bash
# The launcher ctest starts every test program with: the program's status comes back as
# it is, two programs at once get separate displays and buses, a client without the
# display's cookie is refused, --no-display gives a bus but no display, and a program
# started with a fixed clock is not handed a shared clock that is gone.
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

[ "$fail" -eq 0 ] && echo "run_isolated ok"
exit "$fail"
