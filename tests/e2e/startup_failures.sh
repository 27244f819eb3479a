#!/usr/bin/env bash
# Start-up that cannot open its stores shows a plain message window naming the file and
# the cause, and ends with a non-zero status once it is closed; no main window is shown.
# A box whose damaged tail was cut at start-up is told once in the window, and so is a
# sign-in that no keyring can keep. Needs an X display (make test runs under Xvfb).
# Arguments: the program, the folder for screenshots, a box fixture with one flipped byte
# (the note fixture is read from beside it), the account seeder.
set -uo pipefail
program=$1
shots=$2
flipped=$3
seed=$4
mkdir -p "$shots"
fail=0
source "$(dirname "$0")/bare_bus.sh"
say() { echo "$*"; }
die() { say "FAIL $*"; fail=1; }

# Runs `command...` until it succeeds, for at most 30 s (a busy machine answers slowly).
eventually() {
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
logged() { grep -qE "$1" "$log"; }
gone() { ! kill -0 "$pid" 2>/dev/null; }

new_home() {
  home=$(mktemp -d)
  mkdir -p "$home/Documents/Moravin"
  data=$home/Documents/Moravin
  log=$home/app.log
}

# Starts the program in `home` (a leading `limited` runs it on a disk that takes no byte).
start() {
  local limited=${1:-}
  local run=(env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
    XDG_CACHE_HOME="$home/.cache" XDG_DOCUMENTS_DIR="$home/Documents" G_MESSAGES_DEBUG=moravin "$program")
  if [ -n "$limited" ]; then
    # Writes past 0 bytes fail (EFBIG; the signal ignored, which the program inherits);
    # its log goes through a pipe to a writer without the limit.
    (trap '' XFSZ; ulimit -f 0; exec "${run[@]}") > >(cat >"$log") 2>&1 &
  else
    "${run[@]}" >"$log" 2>&1 &
  fi
  pid=$!
}

# name, what the window must say (grep -E), [limited], [term: closed by SIGTERM, as at a
# session's end, instead of by its key]
refused() {
  local name=$1 expected=$2 how=${4:-key} wid status failed_here=0
  start "${3:-}"
  # The message first: a refusal that comes once the records are read finds the main
  # window up, and hides it before the message shows.
  if ! eventually logged "start-up refusal shown: .*$expected"; then
    die "$name: the window did not say '$expected': $(grep 'refusal shown' "$log")"
    failed_here=1
  fi
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
  if [ -z "$wid" ]; then
    die "$name: no message window; log: $(tail -n 5 "$log")"
    kill "$pid" 2>/dev/null
    return
  fi
  sleep 0.3
  import -window root "$shots/startup_refused_$name.png"
  if [ "$how" = term ]; then
    kill -TERM "$pid"
  else
    # Closed as a user would: the window gets the focus and the key (no window manager here).
    timeout 30 xdotool windowfocus --sync "$wid" key Escape
  fi
  if ! eventually gone; then
    die "$name: still running after the window was closed ($how)"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  wait "$pid"
  status=$?
  if [ "$status" -eq 0 ]; then
    die "$name: status 0"
  elif [ "$failed_here" -eq 0 ]; then
    say "ok   $name: status $status, $(grep -oE 'refusal shown: .*' "$log" | cut -c1-160)"
  fi
}

# Settings store and box blocked by a folder of the same name: neither can be read.
new_home
mkdir -p "$data/MoravinStorage.gs/x"
refused "settings_unreadable" "MoravinStorage\.gs.*(Is a directory|directory)"
rm -rf "$home"

new_home
mkdir -p "$data/item_table.box/x"
refused "box_unreadable" "item_table\.box.*Is a directory"
rm -rf "$home"

# An event box holding a note: its records are read while the window starts, and the
# start still ends with the message.
new_home
cp "$(dirname "$flipped")/note.box" "$data/event_table.box"
refused "event_box_unreadable" "event_table\.box.*another type" "" term
rm -rf "$home"

# Read-only and unreadable files: root reads and writes whatever the modes say.
if [ "$(id -u)" -ne 0 ]; then
  new_home
  : >"$data/item_table.box"
  chmod 444 "$data/item_table.box"
  refused "box_read_only" "item_table\.box.*Permission denied"
  rm -rf "$home"
else
  say "skip box_read_only: run as root, file modes do not refuse"
fi

# A lock held by another program.
new_home
: >"$data/event_table.lock"
# The subshell takes the lock and becomes the sleep, so killing it ends the holder: a
# `flock … sleep` left its sleep behind, which kept the test's output open for two minutes.
(exec 9>"$data/event_table.lock" && flock -x 9 && exec sleep 120) &
holder=$!
eventually bash -c "! flock -n -x '$data/event_table.lock' true" || die "the lock was not taken"
refused "lock_held" "event_table\.lock.*Another program is using this data"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
rm -rf "$home"

# A full disk at the first start: the new settings store cannot be written.
new_home
refused "full_disk_first_start" "MoravinStorage\.gs.*File too large" limited
rm -rf "$home"

# A record with a good checksum that this program cannot read (an unregistered type).
new_home
python3 - "$data/note_table.box" <<'EOF'
import struct, sys, zlib
key = b"note_x"
body = bytes([1, len(key)]) + key + bytes([32 + 9, 0])
length = 4 + len(body) + 4
frame = struct.pack("<I", length) + body
open(sys.argv[1], "wb").write(frame + struct.pack("<I", zlib.crc32(frame) & 0xFFFFFFFF))
EOF
refused "record_undecodable" "note_table\.box.*unregistered type 9"
rm -rf "$home"

# A box with a damaged tail: the program starts, cuts it, and says so once in the window.
new_home
cp "$flipped" "$data/item_table.box"
start
wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
[ -n "$wid" ] || die "damaged box: no window"
if eventually logged "damaged data notice shown: .*item_table\.box.* 2 records .*item_table\.box\.damaged-"; then
  sleep 1
  import -window root "$shots/damaged_box_notice.png"
  [ "$(grep -c 'damaged data notice shown' "$log")" -eq 1 ] || die "damaged box: told more than once"
  say "ok   damaged box: $(grep -oE 'notice shown: .*' "$log" | cut -c1-200)"
else
  die "damaged box: no notice; log: $(grep -i damaged "$log" | head -n 3)"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$home"

# A signed-in account on a desktop whose bus has no keyring and can start none: the
# cookie lives for this run only, and the window says once that the next start asks to
# sign in again.
new_home
"$seed" "$home/Documents" mid-k ann@example.com "sid=NotKept1" "" || die "no keyring: seeding failed"
start_bare_bus "$home" || die "no keyring: the bus did not start"
bus_pid=$bare_bus_pid
DBUS_SESSION_BUS_ADDRESS=$bare_bus_address start
wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^Moravin$' | head -n1)
[ -n "$wid" ] || die "no keyring: no window"
if eventually logged "keyring notice shown: .*sign in again"; then
  sleep 1
  import -window root "$shots/keyring_notice.png"
  [ "$(grep -c 'keyring notice shown' "$log")" -eq 1 ] || die "no keyring: told more than once"
  grep -q 'NotKept1' "$log" && die "no keyring: the cookie reached the log"
  grep -rqa 'NotKept1' "$home/Documents" && die "no keyring: the cookie was written in clear"
  say "ok   no keyring: $(grep -oE 'keyring notice shown: .*' "$log" | cut -c1-120)"
else
  die "no keyring: no notice; log: $(grep -iE 'secret|keyring' "$log" | head -n 3)"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
kill "$bus_pid" 2>/dev/null
rm -rf "$home"
exit $fail
