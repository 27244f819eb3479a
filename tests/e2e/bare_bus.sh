# Sourced by the flows that need a desktop missing a service: start_bare_bus DIR starts a
# session bus that starts no service on demand (no keyring, no notification daemon comes
# when called) and sets bare_bus_pid and bare_bus_address; false when it did not start
# within 30 s.
start_bare_bus() {
  local dir=$1
  printf '%s\n' '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"' \
    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">' \
    "<busconfig><type>session</type><listen>unix:tmpdir=$dir</listen><auth>EXTERNAL</auth>" \
    '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>' \
    '</policy></busconfig>' >"$dir/bus.conf"
  # Started in the background rather than forked: a forked bus whose address went to a pipe
  # left every first call (the program's registration) waiting for its 25 s time-out.
  dbus-daemon --config-file="$dir/bus.conf" --nofork --print-address=3 3>"$dir/bus.address" &
  bare_bus_pid=$!
  for _ in $(seq 300); do
    if [ -s "$dir/bus.address" ]; then
      bare_bus_address=$(head -n1 "$dir/bus.address")
      return 0
    fi
    sleep 0.1
  done
  return 1
}
