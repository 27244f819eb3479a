#!/usr/bin/env bash
# scripts/run-local's service side: the service of its data folder is found again and
# reused; a start refused because a service already uses the data (from another port)
# leaves the pid file naming the running one, so --stop still stops it, and returns once
# it is gone, so the next start on the same data folder works; a program on the
# port that is not this folder's service is not taken for it, however it names itself or
# whatever it hands on to that service.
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
echo "run-local: $passed passed, 0 failed"
