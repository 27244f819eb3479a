#!/usr/bin/env bash
# The program itself over the heavy month: the time from launch to the first frame of the
# month grid painted with events, and the time of a month turn by Page Down (from the jump
# to its painted frame), read from the program's debug log. Needs a display:
#   bash tests/support/run_isolated.sh bench/home_bench/tools/program_month_figures.sh [build] [launches] [turns]
# The records are written once by seed_heavy_month into a temporary HOME; every launch
# starts the program on that HOME and ends it before the next. Prints every figure and
# their median; exits non-zero when a launch or a turn is never logged.
set -u

build=${1:-build}
launches=${2:-5}
turns=${3:-20}
program=$build/bin/moravin
seeder=$build/bench-tools/seed_heavy_month
[ -x "$program" ] && [ -x "$seeder" ] || { echo "build moravin and seed_heavy_month first" >&2; exit 2; }

home=$(mktemp -d)
pid=
trap 'kill "$pid" 2>/dev/null; [ -n "${KEEP_HOME:-}" ] || rm -rf "$home"' EXIT
mkdir -p "$home/Documents"
"$seeder" "$home/Documents" || exit 1
log=$home/app.log

# Waits (30 s at most) until the log holds `count` lines matching `pattern`.
await() {  # pattern count
  local deadline=$((SECONDS + 30))
  until [ "$(grep -cE "$1" "$log")" -ge "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Starts the program and sets `ms` to the time from launch to its first month painted
# with events, and `cpu_ms` to the processor time it had used by then.
start() {
  : >"$log"
  local t0
  t0=$(date +%s%6N)
  env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_DOCUMENTS_DIR="$home/Documents" G_MESSAGES_DEBUG=moravin \
    "$program" >>"$log" 2>&1 &
  pid=$!
  await 'month grid first painted with events at [0-9]+' 1 || { echo "launch: no month painted with events" >&2; return 1; }
  local t1
  t1=$(grep -oE 'month grid first painted with events at [0-9]+' "$log" | head -n1 | grep -oE '[0-9]+$')
  ms=$(((t1 - t0) / 1000))
  # The processor time the program had used by then (user + system, in clock ticks).
  local stat
  read -r -a stat <"/proc/$pid/stat"
  cpu_ms=$(((stat[13] + stat[14]) * 1000 / $(getconf CLK_TCK)))
}

stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}

firsts=()
cpus=()
for ((i = 0; i < launches; i++)); do
  start || exit 1
  firsts+=("$ms")
  cpus+=("$cpu_ms")
  [ $i -lt $((launches - 1)) ] && stop
done
echo "launch to first month painted with events (ms): ${firsts[*]}"
echo "  median $(printf '%s\n' "${firsts[@]}" | median) ms"
echo "processor time used by then (ms): ${cpus[*]}"
echo "  median $(printf '%s\n' "${cpus[@]}" | median) ms"

# Month turns by Page Down on the last launch's window, a key every 0.3 s (as a person
# pages), half of them forward and half back.
wid=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
[ -n "$wid" ] || { echo "no window" >&2; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 1
for ((i = 0; i < turns; i++)); do
  if [ $i -lt $((turns / 2)) ]; then xdotool key Page_Down; else xdotool key Page_Up; fi
  await 'home grid turned in' $((i + 1)) || { echo "turn $((i + 1)) never painted" >&2; exit 1; }
  sleep 0.3
done
mapfile -t turned < <(grep -oE 'home grid turned in [0-9.]+' "$log" | grep -oE '[0-9.]+$')
echo "month turn, jump to painted frame (ms): ${turned[*]}"
echo "  median $(printf '%s\n' "${turned[@]}" | median) ms"
stop
