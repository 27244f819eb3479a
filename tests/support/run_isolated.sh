#!/usr/bin/env bash
# Runs one test program on a session bus of its own and, unless --no-display, on an Xvfb
# display of its own, then stops both: parallel programs never share keyboard focus,
# pointer grabs, bus names or notification daemons. ctest starts every test through it.
# Every process the run started ends with it however it ends (tests/support/end_run.sh),
# stopped at ctest's time limit included.
# Usage: run_isolated.sh [--no-display] program [args...]
set -u

with_display=1
if [ "${1:-}" = --no-display ]; then
  with_display=0
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--no-display] program [args...]" >&2; exit 2; }

# A preloaded library (a fixed clock) is meant for the test program, not for the display
# server and the bus.
preload=${LD_PRELOAD-}
unset LD_PRELOAD
# ctest preloads the clock library into this shell too, which made itself a clock shared
# with its children (a semaphore and a memory object named after its PID) and exported
# their names; the exit of a subshell below (the display's cookie) removes them. A
# program handed those names makes its own under its PID instead, and gives up if a
# semaphore of that name is still there, as one left by an earlier, killed process with
# the same PID may be. Started without the names, it makes its own clock, or runs
# without sharing one.
unset FAKETIME_SHARED

# Bounds the display's start: a loaded machine may take seconds to start a server.
readonly start_limit_s=40

dir=$(mktemp -d) || exit 1
end_run=$(dirname "${BASH_SOURCE[0]}")/end_run.sh
# The run's mark: whatever starts from here on carries it, and the run's end ends each
# process that does. The folder's name is unique while the run lasts.
run_id=$dir
# A guard outside this process tree ends the run if this shell is killed (ctest stops a
# test at its limit with SIGKILL, to it and to its children, but not to the daemons they
# forked away). It is started before the mark is exported, so it does not carry it.
guard=$(setsid bash "$end_run" --after "$$" "$run_id" "$dir" </dev/null >/dev/null 2>&1 & echo $!)
export MORAVIN_TEST_RUN=$run_id
xvfb=
cleanup() {
  unset MORAVIN_TEST_RUN
  bash "$end_run" "$run_id"
  [ -z "$xvfb" ] || wait "$xvfb" 2>/dev/null
  kill -- "-$guard" 2>/dev/null   # its group (it leads a session): its pause too
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

if [ $with_display -eq 1 ]; then
  # Only clients holding this cookie may use the display. The entry names no display
  # number (the server picks a free one), so it matches whichever it picked.
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  export XAUTHORITY=$dir/Xauthority
  : >"$XAUTHORITY"
  # family 0xffff (any host), no address, no display number, MIT-MAGIC-COOKIE-1, 16 bytes
  echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
    xauth -q -f "$XAUTHORITY" nmerge - || { echo "run_isolated: xauth failed" >&2; exit 1; }
  # -displayfd: the server takes a free display number itself (no race between parallel
  # starts) and writes it once it accepts clients.
  # A server that has not reported within the limit is ended and another started: on a
  # machine busy with several test runs at once a start was seen to hang past a minute
  # while the next one took a second.
  number=
  for try in 1 2 3; do
    rm -f "$dir/display"
    mkfifo "$dir/display"
    # MORAVIN_TEST_SCREEN (WxHxDepth) gives a test another screen, e.g. a small laptop's.
    # -r: no key repeats. A key's press and release come as two requests; on a busy machine
    # the release can reach the server after its repeat delay, and one typed key became many.
    Xvfb -displayfd 3 -screen 0 "${MORAVIN_TEST_SCREEN:-1600x1200x24}" -r -nolisten tcp -auth "$XAUTHORITY" \
      3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    read -r -t "$start_limit_s" number <"$dir/display"
    [ -z "$number" ] || break
    echo "run_isolated: Xvfb did not start within ${start_limit_s} s (try $try of 3):" >&2
    cat "$dir/xvfb.log" >&2
    kill -KILL "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=
  done
  [ -n "$number" ] || exit 1
  export DISPLAY=:$number
fi

# The bus is started here rather than through dbus-run-session, which reports a program
# killed by a signal as a plain failure: the program's own status comes back, and a
# crash is named as one.
mapfile -t started < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
if [ "${#started[@]}" -lt 2 ]; then
  echo "run_isolated: the session bus did not start" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=${started[0]}

# In the background with its input kept, so a SIGTERM to this shell is taken at once (a
# trap waits for a foreground program to end) and ends the run, the program included.
if [ -n "$preload" ]; then
  env LD_PRELOAD="$preload" "$@" <&0 &
else
  "$@" <&0 &
fi
wait $!
status=$?
if [ "$status" -gt 128 ]; then
  echo "run_isolated: $1 was killed by signal $((status - 128)) ($(kill -l "$status" 2>/dev/null))" >&2
fi
exit "$status"
