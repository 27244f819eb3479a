#!/usr/bin/env bash
# The program signing in over plain http while another user of the machine listens on the
# local service's port at the other loopback addresses. The user's service runs on
# 127.0.0.1:P (started by run-local, as `make run` does); another user (nobody) listens on
# [::1]:P and 127.0.0.2:P. The program is given `localhost` (tried on ::1 first), `[::1]`
# and `127.0.0.2` as the service's address and signs in by keys: neither listener hears a
# byte of it, and the sign-in page says why nothing was sent. A program signed in through
# `localhost` before the other user came (in Chinese, on the dark theme) is refused the
# same way once started again, and the banner of the cloud button's sync says so in its
# language instead of a network error. Needs root (to be another user), an X display and
# a session bus; exits 77 (skipped) when not root.
set -uo pipefail
runlocal=$1
build=$2
shots=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root can listen as another user"
  exit 77
fi
program=$build/bin/moravin
failed_shot=stranger_failed
app_lines='net|http|toast|route|WARN|CRIT|sync|cloud|Ws'
click_pause=0 shot_pause=0
source "$(dirname "$0")/local_service_lib.sh"
email=ann@example.com
password='Local-pw-2931'

bash "$runlocal" --service >/dev/null || die "run-local did not start the service"
[ "$("$build/bin/moravin-service" --port-owner "$port")" = own ] || die "the service on 127.0.0.1:$port is not this user's"

# Signed in through localhost while the loopback addresses are free (::1 refuses, 127.0.0.1 is
# the service), in Chinese on the dark theme.
register_by_api "$email" "$password"
home=$work/signed_in
mkdir -p "$home/Documents/Moravin"
printf '{"current_language":"zh_CN","theme_mode":"dark"}' >"$home/Documents/Moravin/MoravinStorage.gs"
chmod 600 "$home/Documents/Moravin/MoravinStorage.gs"
log=$home/app.log
signed_in_env=(LANG=C.UTF-8 MORAVIN_SERVICE_BASE_URL="http://localhost:$port/")
start_app 'navigator root: /login settled$' "${signed_in_env[@]}" || die "the program did not start"
pids+=("$pid")
fill_sign_in "$email" "$password"
xdotool key --window "$wid" Return
settled 0 / || die "the program did not sign in through localhost"
keyring_answered 0
kill "$pid"
wait "$pid" 2>/dev/null

# Another user's listeners: one line for each connection taken and for what arrives on one.
heard=$work/heard.log
log=$heard  # what a failure shows until a program runs
# The system Python: one under root's home is not the other user's to run.
setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -I -c '
import selectors, socket, sys
port = int(sys.argv[1])
watch = selectors.DefaultSelector()
for family, address in ((socket.AF_INET6, "::1"), (socket.AF_INET, "127.0.0.2")):
    listener = socket.socket(family, socket.SOCK_STREAM)
    if family == socket.AF_INET6:
        listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    listener.bind((address, port))
    listener.listen(16)
    watch.register(listener, selectors.EVENT_READ, address)
print("listening", flush=True)
while True:
    for key, _ in watch.select():
        if key.data is not None:
            connection, _ = key.fileobj.accept()
            print("took a connection on", key.data, flush=True)
            watch.register(connection, selectors.EVENT_READ, None)
            continue
        try:
            data = key.fileobj.recv(65536)
        except OSError:
            data = b""
        if data:
            print("received", len(data), "bytes:", data[:120], flush=True)
        else:
            watch.unregister(key.fileobj)
            key.fileobj.close()
' "$port" >"$heard" 2>&1 &
pids+=("$!")
eventually grep -q '^listening' "$heard" || die "the other user's listeners did not start: $(cat "$heard")"

# Whether the cloud button's last state logged after line `from` is not "syncing".
button_idle_after() {  # from
  ! tail -n +"$(($1 + 1))" "$log" | grep -oE 'cloud sync button: [a-z]+' | tail -n1 | grep -q 'syncing$'
}
# The signed-in program started again: each of its requests through localhost meets the
# other user's listener on ::1 first and is refused, and so is the cloud button's sync,
# whose banner tells the refusal as the sign-in page does.
home=$work/signed_in
log=$home/app.log
m=$(mark)
start_app 'navigator root: / settled$' "${signed_in_env[@]}" || die "the signed-in program did not start again"
pids+=("$pid")
logged_since "$m" 'refused before anything was sent' || die "the signed-in program's requests were not refused"
# Its socket goes to the service's own address, 127.0.0.1, and gives the account's
# timestamps; a press is taken once no sync they started still runs.
logged_since "$m" 'WsService onWsMessage: \{"sync"' || die "the signed-in program's socket gave no timestamps"
eventually button_idle_after "$m" || die "the sync at the start never ended"
await 'cloud sync button at '
m=$(mark)
click_place 'cloud sync button'
logged_since "$m" 'shown syncFailed: ' || die "the cloud button's sync showed no banner"
logged_after "$m" 'shown syncFailed: 未发送任何内容：此地址上的服务不是你自己的程序' ||
  die "the sync's banner did not say why: $(grep 'shown syncFailed: ' "$log" | tail -n1)"
shot stranger_sync_refused_zh_dark
kill "$pid"
wait "$pid" 2>/dev/null
grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "the signed-in program logged critical messages"

# The sign-in's end after line `from` of the program's log: the page showed its error, or
# the listener heard from the program.
answered_or_heard() {  # from
  logged_after "$1" 'shown error: ' || grep -q '^received' "$heard"
}

round=0
for name in localhost '[::1]' 127.0.0.2; do
  round=$((round + 1))
  home=$work/device$round
  mkdir -p "$home/Documents"
  log=$home/app.log
  start_app 'navigator root: /login settled$' LANG=C.UTF-8 MORAVIN_SERVICE_BASE_URL="http://$name:$port/" ||
    die "the program given $name did not start"
  pids+=("$pid")
  m=$(mark)
  fill_sign_in "$email" "$password"
  xdotool key --window "$wid" Return
  eventually answered_or_heard "$m" || die "$name: the sign-in never ended"
  if grep -q '^received' "$heard"; then
    cat "$heard"
    die "$name: another user's listener received what the program sent"
  fi
  logged_after "$m" 'shown error: Nothing was sent: the service at this address is not your own program' ||
    die "$name: the sign-in page did not say why: $(grep 'shown error: ' "$log" | tail -n1)"
  logged_after "$m" 'refused before anything was sent' || die "$name: the refusal was not logged"
  shot "stranger_$round"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -q 'moravin-CRITICAL\|Gtk-CRITICAL' "$log" && die "$name: critical messages in the log"
done

grep -q 'took a connection on ::1' "$heard" || die "nothing connected to [::1]:$port (the check was never made)"
grep -q 'took a connection on 127.0.0.2' "$heard" || die "nothing connected to 127.0.0.2:$port (the check was never made)"
# Whatever the programs sent meanwhile (the notification socket tries too) reached neither.
grep -q '^received' "$heard" && { cat "$heard"; die "another user's listener received what the program sent"; }
grep -qF "$password" "$slog" && die "the password reached the service's log"
echo "stranger listener flow ok"
