#!/usr/bin/env bash
# scripts/run-local's service side: the service of its data folder is found again and
# reused; a start refused because a service already uses the data (from another port)
# leaves the pid file naming the running one, so --stop still stops it, and returns once
# it is gone, so the next start on the same data folder works; a program on the
# port that is not this folder's service is not taken for it, however it names itself or
# whatever it hands on to that service. The folder's service of another build (a binary
# replaced by a rebuild, or one of another build folder) is stopped and this build's
# started on the same folder and port, its accounts kept; one that run-local did not
# start is named and left running, and nothing is started.
#   run_local_test.sh RUN_LOCAL BUILD_DIR
set -euo pipefail
runlocal=$1
export BUILD=$2
work=$(mktemp -d)
foreign=""
running=""
cleanup() {
  [ -n "$foreign" ] && kill "$foreign" 2>/dev/null || true
  [ -n "$running" ] && kill "$running" 2>/dev/null || true
  [ -s "$work/data/service.pid" ] && kill "$(cat "$work/data/service.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
die() { echo "FAIL: $*" >&2; exit 1; }
# Whether process `pid` runs (an ended one not yet reaped by whoever adopted it does not).
runs() { local stat; stat=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${stat#Z}" = "$stat" ]; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
export MORAVIN_SERVICE_DATA=$work/data

port=$(free_port)
MORAVIN_SERVICE_PORT=$port bash "$runlocal" --service >"$work/first.txt" 2>&1 || die "the first start failed: $(cat "$work/first.txt")"
running=$(cat "$work/data/service.pid")
kill -0 "$running" || die "the pid file names no running process"
MORAVIN_SERVICE_PORT=$port bash "$runlocal" --service >"$work/again.txt" 2>&1 || die "the running service was refused: $(cat "$work/again.txt")"
grep -q 'using the service already listening' "$work/again.txt" || die "not reused: $(cat "$work/again.txt")"

# The same data from another port: refused by the service's data lock.
other=$(free_port)
if MORAVIN_SERVICE_PORT=$other bash "$runlocal" --service >"$work/second.txt" 2>&1; then
  die "a second service on the same data started: $(cat "$work/second.txt")"
fi
[ "$(cat "$work/data/service.pid")" = "$running" ] || die "the refused start replaced the pid file"

# A relay on another port in front of this folder's service, handing on whatever comes,
# run-local's nonce too: one of another user of the machine (where this test may take
# another uid) and one of this user's. Neither is taken for the service.
cat >"$work/relay.py" <<'PY'
import encodings.idna, os, socket, sys, threading  # imported while this user can read them
relay_port, service_port, uid = (int(a) for a in sys.argv[1:4])
if uid != os.getuid():
    os.setgid(uid)
    os.setuid(uid)
listener = socket.create_server(("127.0.0.1", relay_port))
def pipe(source, sink):
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = listener.accept()
    try:
        upstream = socket.create_connection(("127.0.0.1", service_port))
    except OSError:
        client.close()
        continue
    threading.Thread(target=pipe, args=(client, upstream), daemon=True).start()
    threading.Thread(target=pipe, args=(upstream, client), daemon=True).start()
PY
relayers=$(id -u)
if [ "$(id -u)" = 0 ]; then relayers="65534 $relayers"; else echo "run-local: not root, so no relay of another user"; fi
for uid in $relayers; do
  relay=$(free_port)
  # Read from standard input: the work folder is this user's only.
  python3 - "$relay" "$port" "$uid" <"$work/relay.py" >/dev/null 2>&1 &
  foreign=$!
  for _ in $(seq 300); do (exec 3<>"/dev/tcp/127.0.0.1/$relay") 2>/dev/null && break; sleep 0.1; done
  if MORAVIN_SERVICE_PORT=$relay bash "$runlocal" --service >"$work/relayed.txt" 2>&1; then
    die "run-local took the relay of user $uid for the service: $(cat "$work/relayed.txt")"
  fi
  grep -q 'answers on' "$work/relayed.txt" || die "no word of the relay of user $uid: $(cat "$work/relayed.txt")"
  kill "$foreign" 2>/dev/null || true
  wait "$foreign" 2>/dev/null || true
  foreign=""
done
# The folder's own service held stopped is named as what it is, with its pid and binary
# and how to end it, not as another program; it is neither stopped nor joined by another.
kill -STOP "$running"
if MORAVIN_SERVICE_PORT=$port bash "$runlocal" --service >"$work/held.txt" 2>&1; then
  kill -CONT "$running"
  die "a start went on beside the service held stopped: $(cat "$work/held.txt")"
fi
held_stat=$(ps -o stat= -p "$running" || true)
kill -CONT "$running"
grep -q "the service of $work/data (pid $running, $BUILD/bin/moravin-service) listens on .* but does not answer: it is held stopped" "$work/held.txt" &&
  grep -q "kill -CONT $running" "$work/held.txt" ||
  die "the service held stopped was not named so: $(cat "$work/held.txt")"
case $held_stat in T*) ;; *) die "the service held stopped was let go or ended (state $held_stat)" ;; esac
[ "$(cat "$work/data/service.pid")" = "$running" ] || die "the pid file no longer names the service held stopped"
[ "$(ps -u "$(id -u)" -o args= | grep -c "^$BUILD/bin/moravin-service --data $work/data ")" = 1 ] ||
  die "another service was started beside the one held stopped: $(ps -u "$(id -u)" -o pid=,args= | grep moravin-service)"
# --stop returns once the service is gone, bounded: a service that cannot end (held
# stopped here) is told as still running, and stays in the pid file for the next --stop.
kill -STOP "$running"
if MORAVIN_SERVICE_STOP_WAIT_S=2 bash "$runlocal" --stop >"$work/stop.txt" 2>&1; then
  kill -CONT "$running"
  die "--stop said it stopped a service that still ran: $(cat "$work/stop.txt")"
fi
kill -CONT "$running"
grep -q "still runs" "$work/stop.txt" || die "--stop did not say the service still runs: $(cat "$work/stop.txt")"
[ "$(cat "$work/data/service.pid")" = "$running" ] || die "the pid file lost the service that still runs"
# Then a start on the same data and port right after --stop (`make stop-service`, then
# `make run`) gets a service of its own, not the lock or the port of the one stopping.
MORAVIN_SERVICE_PORT=$port bash "$runlocal" --stop >"$work/stop.txt" 2>&1 || die "--stop failed: $(cat "$work/stop.txt")"
runs "$running" && die "--stop returned while the service still ran: $(cat "$work/stop.txt")"
MORAVIN_SERVICE_PORT=$port bash "$runlocal" --service >"$work/restart.txt" 2>&1 ||
  die "the start right after --stop failed: $(cat "$work/restart.txt")"
grep -q 'started the service' "$work/restart.txt" || die "the start right after --stop started nothing: $(cat "$work/restart.txt")"
running=$(cat "$work/data/service.pid")
MORAVIN_SERVICE_PORT=$port bash "$runlocal" --stop >"$work/stop.txt" 2>&1 || die "--stop failed: $(cat "$work/stop.txt")"
runs "$running" && die "--stop returned while the restarted service still ran: $(cat "$work/stop.txt")"

# Other programs on the port: a web server answering the contact path with an envelope,
# and a stand-in that names itself as the service and answers every path, the owner
# check included, as the service would without its key.
cat >"$work/standin.py" <<'PY'
import http.server, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"result":1,"vdata":{}}' if "owner" not in self.path else b"0" * 64
        self.send_response(200)
        self.send_header("Server", "moravin-service")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def version_string(self):
        return "moravin-service"
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
PY
mkdir -p "$work/site/api"
echo '{"result":1}' >"$work/site/api/contantus"
passed=2
for standin in site standin; do
  port=$(free_port)
  if [ $standin = site ]; then
    python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" >/dev/null 2>&1 &
  else
    python3 "$work/standin.py" "$port" >/dev/null 2>&1 &
  fi
  foreign=$!
  for _ in $(seq 300); do curl -sf --noproxy '*' "http://127.0.0.1:$port/api/contantus" >/dev/null && break; sleep 0.1; done
  if MORAVIN_SERVICE_PORT=$port bash "$runlocal" --service >"$work/foreign.txt" 2>&1; then
    die "run-local took $standin for the service: $(cat "$work/foreign.txt")"
  fi
  grep -q 'another program answers' "$work/foreign.txt" || die "no word of the other program ($standin): $(cat "$work/foreign.txt")"
  kill "$foreign" 2>/dev/null || true
  wait "$foreign" 2>/dev/null || true
  foreign=""
  passed=$((passed + 1))
done
# Another build's service of the folder. A build folder of its own holds a copy of the
# service; run-local started it from there, as a `make run` before a pull did, and an
# account was made in it. A rebuild links a new file in place of the binary.
port=$(free_port)
export MORAVIN_SERVICE_PORT=$port
old=$work/old-build
mkdir -p "$old/bin"
cp "$BUILD/bin/moravin-service" "$old/bin/moravin-service"
if [ -d "$BUILD/bin/lib" ]; then ln -s "$BUILD/bin/lib" "$old/bin/lib"; fi
api() {  # method path [JSON body]: the service's answer
  curl -s --noproxy '*' --max-time 20 -H 'X-Moravin-Client: desktop' -X "$1" "http://127.0.0.1:$port/$2" \
    ${3:+-H 'content-type: application/json' --data "$3"}
}
signs_in() {
  [[ $(api POST api/email/app/login '{"username":"ann@example.org","password":"apples-and-bread"}') == *'"result":1'* ]]
}
BUILD=$old bash "$runlocal" --service >"$work/old.txt" 2>&1 || die "the older build's service did not start: $(cat "$work/old.txt")"
running=$(cat "$work/data/service.pid")
[[ $(api GET "api/email/app/register/code?email=ann@example.org") == *'"result":1'* ]] || die "no registration code was sent"
code=$(sed -n 's/.*registration code for ann@example.org: \([0-9]\{6\}\).*/\1/p' "$work/data/service.log" | tail -n1)
[[ $(api POST api/email/app/register \
  "{\"email\":\"ann@example.org\",\"password\":\"apples-and-bread\",\"nickname\":\"Ann\",\"verifycode\":\"$code\"}") == \
  *'"result":1'* ]] || die "the registration was refused"
for case in rebuilt-in-place another-build-folder; do
  if [ $case = rebuilt-in-place ]; then
    cp "$old/bin/moravin-service" "$old/bin/moravin-service.new"
    mv -f "$old/bin/moravin-service.new" "$old/bin/moravin-service"
    now=$old
  else
    now=$BUILD
  fi
  BUILD=$now bash "$runlocal" --service >"$work/replaced.txt" 2>&1 || die "$case: the start failed: $(cat "$work/replaced.txt")"
  grep -q "stopped the service of another build on .*(pid $running, " "$work/replaced.txt" ||
    die "$case: the service of another build was not replaced: $(cat "$work/replaced.txt")"
  runs "$running" && die "$case: the older service still runs"
  started=$(cat "$work/data/service.pid")
  [ "/proc/$started/exe" -ef "$now/bin/moravin-service" ] || die "$case: the pid file names no service of this build"
  signs_in || die "$case: the account made in the older service is gone"
  running=$started
  passed=$((passed + 1))
done
BUILD=$BUILD bash "$runlocal" --service >"$work/again.txt" 2>&1 || die "the same build's service was refused: $(cat "$work/again.txt")"
grep -q 'using the service already listening' "$work/again.txt" || die "the same build's service was not reused: $(cat "$work/again.txt")"
[ "$(cat "$work/data/service.pid")" = "$running" ] || die "the same build's service was replaced"

# An older service that run-local did not start (no pid file names it): named, with how to
# stop it, and left running; nothing else is started.
bash "$runlocal" --stop >"$work/stop.txt" 2>&1 || die "--stop failed: $(cat "$work/stop.txt")"
setsid "$old/bin/moravin-service" --data "$work/data" --port "$port" --url-file "$work/url" >>"$work/data/service.log" 2>&1 </dev/null &
running=$!
for _ in $(seq 300); do [ -s "$work/url" ] && break; runs "$running" || break; sleep 0.1; done
[ -s "$work/url" ] || die "the hand-started service did not start"
if bash "$runlocal" --service >"$work/kept.txt" 2>&1; then
  die "a start went on beside a service it could not stop: $(cat "$work/kept.txt")"
fi
grep -q "(pid $running, $old/bin/moravin-service) is not this build's and was not started by run-local; stop it (kill $running)" "$work/kept.txt" ||
  die "no word of which service runs and how to stop it: $(cat "$work/kept.txt")"
runs "$running" || die "the service run-local did not start was stopped"
[ -e "$work/data/service.pid" ] && die "a pid file names a service: $(cat "$work/data/service.pid")"
signs_in || die "the service run-local did not start no longer answers"
passed=$((passed + 1))
echo "run-local: $passed passed, 0 failed"
