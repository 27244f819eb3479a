# Helpers of the end-to-end flows that drive the real program by its log: sourced after
# the flow has defined `die` and set `log` to the program's log file.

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
