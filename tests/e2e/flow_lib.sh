# Helpers of the end-to-end flows that drive the real program by its log: sourced after
# the flow has set `program` and `shots` (made here); a flow may define its own `die`
# (and `shot`, `click` after sourcing).

mkdir -p "$shots"
fail=${fail:-0}
pid=${pid:-}
say() { echo "$*"; }
declare -F die >/dev/null || die() { say "FAIL: $*"; fail=1; }

# A fresh temporary HOME whose one day-item box is a copy of `fixture` (so the main window
# opens). Sets `home`, `box` and `log`; every HOME made and the program go when the flow exits.
homes=()
make_home() {
  home=$(mktemp -d)
  homes+=("$home")
  trap 'kill "$pid" 2>/dev/null; rm -rf "${homes[@]}"' EXIT
  mkdir -p "$home/Documents/Moravin"
  box=$home/Documents/Moravin/item_table.box
  cp "$1" "$box"
  log=$home/app.log
}

# Starts the program in `home`, the given NAME=value pairs added to its environment, and
# waits for its main window. Sets `pid` and `wid`; the log is appended to, so a restarted
# program's lines count on from the earlier ones.
launch() {
  env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_DOCUMENTS_DIR="$home/Documents" G_MESSAGES_DEBUG=moravin "$@" "$program" >>"$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
  [ -n "$wid" ] || { say "FAIL: no window"; exit 1; }
}

# Waits until the log holds `count` lines matching `pattern` (default 1).
await() {
  local pattern=$1 count=${2:-1}
  for _ in $(seq 100); do
    [ "$(grep -cE "$pattern" "$log")" -ge "$count" ] && return 0
    sleep 0.1
  done
  die "never logged: $pattern (x$count)"
  return 1
}

shot() { sleep 0.4; import -window root "$shots/$1.png"; }
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.5; }

# Clicks the confirm half (the right one) of the newest alert's logged action row.
confirm() {
  local row ax ay aw
  row=$(grep -o 'alert actions at [0-9]* [0-9]* [0-9]*' "$log" | tail -1)
  read -r _ _ _ ax ay aw <<<"$row"
  click $((ax + 3 * aw / 4)) "$ay"
}

# Ends the flow: no critical message may be in the log; stops the program.
finish() {
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "critical messages in the log"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$fail" -eq 0 ] && say "$1 ok"
  exit "$fail"
}
