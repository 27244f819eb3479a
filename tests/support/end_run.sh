#!/usr/bin/env bash
# Ends every process of one test run: those whose environment holds MORAVIN_TEST_RUN=<id>,
# which run_isolated.sh exports before it starts anything, so the display, the bus, the
# program and whatever they started carry it, daemons that forked away from the run
# (a bus started with --fork, a keyring, a service started with setsid) included.
# Usage: end_run.sh <id>
#        end_run.sh --after <pid> <id> <folder>
# The second form is the launcher's guard: it waits until the launcher (the process of
# that number that runs now, told from a later one by its start time) is gone, then ends
# the run and removes the launcher's folder. ctest stops a test at its time limit with
# SIGKILL, which no trap of the launcher sees; the guard, in a session of its own outside
# the launcher's process tree, is not stopped with it.
set -u

# The process numbers of the run's processes still running (a zombie's environment
# reads empty, so one that ended and waits for its parent is not counted).
run_pids() {  # id
  grep -lzxF "MORAVIN_TEST_RUN=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}

# A process stopped with SIGTERM may take a moment to save and leave on a busy machine;
# this is how long it is given before SIGKILL, and how long SIGKILL's end may take.
readonly grace_s=10

# Sends `signal` once to each of the run's processes, to those started meanwhile too (a
# process may start another while it ends), until none is left or `limit_s` seconds
# passed; true when none is left.
signal_run() {  # id signal limit_s
  local deadline=$((SECONDS + $3)) pid
  local -A sent=()
  while :; do
    mapfile -t pids < <(run_pids "$1")
    [ "${#pids[@]}" -gt 0 ] || return 0
    for pid in "${pids[@]}"; do
      [ -n "${sent[$pid]:-}" ] || kill -s "$2" "$pid" 2>/dev/null
      sent[$pid]=1
    done
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

end_run() {  # id
  signal_run "$1" TERM "$grace_s" || signal_run "$1" KILL "$grace_s"
}

start_time() {  # pid: field 22 of its stat, counted after the name (which may hold blanks)
  local stat fields
  { stat=$(</proc/"$1"/stat); } 2>/dev/null || return 1
  read -ra fields <<<"${stat##*) }"
  echo "${fields[19]}"
}

if [ "${1:-}" = --after ]; then
  [ $# -eq 4 ] || { echo "usage: $0 --after pid id folder" >&2; exit 2; }
  started=$(start_time "$2")
  while [ -n "$started" ] && [ "$(start_time "$2")" = "$started" ]; do sleep 0.5; done
  end_run "$3"
  rm -rf "$4"
  exit 0
fi
[ $# -eq 1 ] || { echo "usage: $0 id | --after pid id folder" >&2; exit 2; }
end_run "$1"
