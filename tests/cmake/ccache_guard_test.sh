#!/usr/bin/env bash
# The compile launcher, in a folder whose path holds a space, compiles a scratch program;
# compiles it on the first try when its source and header are dated an hour ahead; when
# the header is saved while the compiler runs, compiles it again, so that the old
# header's contents never get the new contents' object from the cache; serves a clone of
# a tree in another folder, built under another locale, from what the first one left, a
# precompiled header's user included, without handing out a header made before its
# contents changed; and when a precompiled header's input is saved just after the
# header's compile ends, no later build of the new contents (a clean one, another clone)
# gets an object made with the old header.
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

# Two clones of one tree, each in a folder of its own and built under a locale of its own
# (ccache keys compiles to the locale), as the build does (the cache's base folder set to
# the clone): the second takes the first's objects from the cache, the one that uses a
# precompiled header among them, while the header itself is made again for its own
# folder; a header whose contents change (a define alone) gives its user a new object.
export CCACHE_PCH_EXTSUM=1
unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
make_clone() {
  mkdir -p "$1/cmake" "$1/src" "$1/build"
  cp "$guard_src" "$1/cmake/ccache-guard.sh"
  printf '#define BASE 40\n' >"$1/build/pre.h"
  printf 'int main(void) { return BASE + 2; }\n' >"$1/src/use.c"
}
is_clang() { "$cc" --version 2>/dev/null | grep -qi clang; }
pch_ext() { is_clang && echo .pch || echo .gch; }
# Makes the clone's precompiled header and its user with $cc through $ccache, under
# LANG=$lang, as the build does; prints what the program returns.
lang=C.UTF-8
build_clone() {
  local t=$1 ext flags=()
  ext=$(pch_ext)
  is_clang && flags=(-Xclang -fno-pch-timestamp)
  (cd "$t/build" && export CCACHE_BASEDIR=$t &&
    env LANG="$lang" "$t/cmake/ccache-guard.sh" "$ccache" "$cc" "${flags[@]}" -x c-header -MD \
      -MT "pre.h$ext" -MF "pre.h$ext.d" -c "$t/build/pre.h" -o "pre.h$ext" &&
    env LANG="$lang" "$t/cmake/ccache-guard.sh" "$ccache" "$cc" "${flags[@]}" -include "$t/build/pre.h" \
      -MD -MT use.o -MF use.o.d -c "$t/src/use.c" -o use.o &&
    "$cc" use.o -o use) 2>"$log" || { echo "build failed: $(cat "$log")"; return 1; }
  "$t/build/use"
  echo $?
}
hits() { "$ccache" --print-stats | awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { n += $2 } END { print n + 0 }'; }
first="$scratch/first/moravin" second="$scratch/elsewhere/moravin"
make_clone "$first"
make_clone "$second"
out=$(build_clone "$first")
[ "$out" = 42 ] || fail "the first clone: $out"
before=$(hits)
out=$(lang=en_US.UTF-8 build_clone "$second")
[ "$out" = 42 ] || fail "the second clone: $out"
[ $(($(hits) - before)) -eq 1 ] ||
  fail "the second clone, under another locale, took $(($(hits) - before)) compiles from the cache, not its header's user alone"
grep -qs "$scratch/first" "$second/build/pre.h$(pch_ext)" && fail "the second clone's header was made for the first's folder"
printf '#define BASE 50\n' >"$second/build/pre.h"
before=$(hits)
out=$(build_clone "$second")
[ "$out" = 52 ] || fail "a changed precompiled header's user: $out"
[ "$(hits)" -eq "$before" ] || fail "a changed precompiled header or its user was taken from the cache"

# A header saved just after its precompiled header's compile has ended, before the
# launcher takes the checksum the precompiled header's users are keyed by (here by a
# ccache that saves it once after it returns), with GCC, which takes the precompiled
# header made from the old contents as it is: no later build of the new contents, a clean
# one or another clone's, gets an object of the old contents from the cache.
window="$scratch/window/moravin" window_clone="$scratch/window-clone/moravin"
cat >"$scratch/ccache-then-save" <<EOS
#!/bin/sh
"$ccache" "\$@"
rc=\$?
case " \$* " in
*" -x c-header "*) [ -e "$scratch/saved-pre" ] ||
  { : >"$scratch/saved-pre"; printf '#define BASE 50\n' >"$window/build/pre.h"; } ;;
esac
exit \$rc
EOS
chmod +x "$scratch/ccache-then-save"
cc=$(command -v gcc || echo "$cc")
make_clone "$window"
make_clone "$window_clone"
printf '#define BASE 50\n' >"$window_clone/build/pre.h"
ccache=$scratch/ccache-then-save build_clone "$window" >/dev/null
rm -f "$window/build/"{pre.h.*,use.o,use}
out=$(build_clone "$window")
[ "$out" = 52 ] || fail "a clean build after the header was saved as its compile ended: $out"
out=$(build_clone "$window_clone")
[ "$out" = 52 ] || fail "another clone of the header's new contents: $out"

[ $status -eq 0 ] && echo "ccache guard: 1 passed, 0 failed" || echo "ccache guard: 0 passed, 1 failed"
exit $status
