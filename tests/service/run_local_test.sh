#!/usr/bin/env bash
# scripts/run-local's service side: a start refused because a service already uses the
# data (from another port) leaves the pid file naming the running one, so --stop still
# stops it; a program on the port that is not a Moravin service is not taken for one.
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
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
export MORAVIN_SERVICE_DATA=$work/data

port=$(free_port)
MORAVIN_SERVICE_PORT=$port bash "$runlocal" --service >"$work/first.txt" 2>&1 || die "the first start failed: $(cat "$work/first.txt")"
running=$(cat "$work/data/service.pid")
kill -0 "$running" || die "the pid file names no running process"

# The same data from another port: refused by the service's data lock.
other=$(free_port)
if MORAVIN_SERVICE_PORT=$other bash "$runlocal" --service >"$work/second.txt" 2>&1; then
  die "a second service on the same data started: $(cat "$work/second.txt")"
fi
[ "$(cat "$work/data/service.pid")" = "$running" ] || die "the refused start replaced the pid file"
bash "$runlocal" --stop >"$work/stop.txt"
for _ in $(seq 300); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
kill -0 "$running" 2>/dev/null && die "--stop left the service running: $(cat "$work/stop.txt")"

# A web server that answers the contact path with an envelope is still not our service.
mkdir -p "$work/site/api"
echo '{"result":1}' >"$work/site/api/contantus"
port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" >/dev/null 2>&1 &
foreign=$!
for _ in $(seq 300); do curl -sf --noproxy '*' "http://127.0.0.1:$port/api/contantus" >/dev/null && break; sleep 0.1; done
if MORAVIN_SERVICE_PORT=$port bash "$runlocal" --service >"$work/foreign.txt" 2>&1; then
  die "run-local took another program for the service: $(cat "$work/foreign.txt")"
fi
grep -q 'another program answers' "$work/foreign.txt" || die "no word of the other program: $(cat "$work/foreign.txt")"
echo "run-local: 3 passed, 0 failed"
