# Sourced by the end-to-end scripts that talk to the standalone fake cloud.
# start_fake_cloud RUNNER: makes a temporary $home, starts the runner there and waits for
# its base URL in $base (the runner's pid in $runner_pid); exits the script when it does
# not come up. ctl METHOD PATH [BODY] drives the runner's control side; count PATH reads
# how many requests reached PATH, counted PATH N says whether that is N. sync_account
# EMAIL PASSWORD makes an account that syncs as mid-e2e and sets its `cookie`.
start_fake_cloud() {
  home=$(mktemp -d)
  "$1" "$home/base_url" >"$home/runner.log" 2>&1 &
  runner_pid=$!
  for _ in $(seq 400); do [ -s "$home/base_url" ] && break; sleep 0.05; done   # 20 s: a busy machine starts it slowly
  base=$(cat "$home/base_url" 2>/dev/null)
  [ -n "$base" ] || { echo "FAIL: the fake cloud did not start"; kill "$runner_pid"; exit 1; }
}
ctl() { curl -sf -X "$1" "$base$2" ${3:+--data-binary "$3"}; }
count() { ctl GET "control/requests?path=$1" | sed -n 's/^{"count":\([0-9]*\).*/\1/p'; }
counted() { [ "$(count "$1")" = "$2" ]; }
sync_account() {
  cookie=$(ctl POST "control/account?email=$1&password=$2&mid=mid-e2e" | sed -n 's/.*"cookie":"\([^"]*\)".*/\1/p')
  [ -n "$cookie" ] || { echo "FAIL: no account"; exit 1; }
  curl -sf -X POST -G "${base}control/sync/account" --data-urlencode "cookie=$cookie" --data-urlencode "mid=mid-e2e" \
    >/dev/null || { echo "FAIL: no sync account"; exit 1; }
}
# The flows with a program on the fake cloud: the runner started, `cloud_home` its folder
# (removed at the end, when the program and the runner are ended) and an unlocked keyring
# there, so a sign-in stores its cookie without a prompt.
start_cloud_and_keyring() {  # runner
  start_fake_cloud "$1"
  cloud_home=$home
  trap 'kill "$pid" 2>/dev/null; kill "$runner_pid" 2>/dev/null; wait "$runner_pid" 2>/dev/null; rm -rf "$cloud_home"' EXIT
  start_keyring "$cloud_home/keyring" || exit 1
}
