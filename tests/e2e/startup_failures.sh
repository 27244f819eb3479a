#!/usr/bin/env bash
# Start-up that cannot open its stores ends with a message and a non-zero status,
# before any window is shown. Needs an X display (make test runs under Xvfb).
set -uo pipefail
program=$1
fail=0

check() {  # name, path to block with a directory, expected message
  local name=$1 blocker=$2 expected=$3 home
  home=$(mktemp -d)
  mkdir -p "$home/Documents/Moravin/$blocker/x"
  local err status
  err=$(HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config timeout 30 "$program" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "FAIL $name: status $status"; fail=1
  elif ! grep -q "$expected" <<<"$err"; then
    echo "FAIL $name: no message '$expected' in: $err"; fail=1
  else
    echo "ok   $name: status $status"
  fi
  rm -rf "$home"
}

check "settings store" "MoravinStorage.gs" "cannot open the settings store"
check "record box" "item_table.box" "cannot open the record boxes"
exit $fail
