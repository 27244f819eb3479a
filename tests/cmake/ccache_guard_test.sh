#!/usr/bin/env bash
# The compile launcher, in a folder whose path holds a space, compiles a scratch program;
# compiles it on the first try when its source and header are dated an hour ahead; and
# when the header is saved while the compiler runs, compiles it again, so that the old
# header's contents never get the new contents' object from the cache.
#
#   ccache_guard_test.sh <ccache-guard.sh> <ccache> <C compiler>
set -uo pipefail
guard_src=$1 ccache=$2 cc=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/My Projects/moravin"
mkdir -p "$tree/cmake" "$tree/src" "$tree/build"
cp "$guard_src" "$tree/cmake/ccache-guard.sh"
export CCACHE_DIR=$scratch/cache
# as the build's launcher sets them
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
unset CCACHE_PREFIX CCACHE_DISABLE

printf '#include "value.h"\nint main(void) { return VALUE; }\n' >"$tree/src/main.c"
set_value() { printf '#define VALUE %s\n' "$1" >"$tree/src/value.h"; }

# Compiles and links the scratch program as the build does; prints what it returns.
log=$scratch/log
build_and_run() {
  local obj="$tree/build/main.c.o"
  rm -f "$obj"
  "$tree/cmake/ccache-guard.sh" "$ccache" "$cc" -MD -MT "$obj" -MF "$tree/build/main.c.o.d" \
    -c "$tree/src/main.c" -o "$obj" 2>"$log" || { echo "compile failed: $(cat "$log")"; return 1; }
  "$cc" "$obj" -o "$tree/build/main" || return 1
  "$tree/build/main"
  echo $?
}

set_value 3
out=$(build_and_run)
[ "$out" = 3 ] || fail "in a folder with a space in its path: $out"

# Dated ahead of the clock, the sources did not change during the compile.
set_value 4
ahead=$(date -d '+1 hour' '+%Y%m%d%H%M.%S')
touch -t "$ahead" "$tree/src/main.c" "$tree/src/value.h"
out=$(build_and_run)
[ "$out" = 4 ] || fail "sources dated an hour ahead: $out"
grep -q "changed while compiling" "$log" && fail "sources dated an hour ahead were taken as changed: $(cat "$log")"

# A prefix command of the user's runs inside the launcher's; this one saves the header
# with new contents once, after ccache has hashed the old, before the compiler reads it.
cat >"$scratch/save-header-once" <<EOS
#!/bin/sh
[ -e "$scratch/saved" ] || { : >"$scratch/saved"; printf '#define VALUE 6\n' >"$tree/src/value.h"; }
exec "\$@"
EOS
chmod +x "$scratch/save-header-once"
set_value 5
out=$(CCACHE_PREFIX=$scratch/save-header-once build_and_run)
[ "$out" = 6 ] || fail "a header saved during the compile: $out"
grep -q "value.h changed while compiling" "$log" || fail "the header saved during the compile was not seen: $(cat "$log")"
set_value 5
out=$(build_and_run)
[ "$out" = 5 ] || fail "the header's old contents got the object of the new from the cache: $out"

[ $status -eq 0 ] && echo "ccache guard: 1 passed, 0 failed" || echo "ccache guard: 0 passed, 1 failed"
exit $status
