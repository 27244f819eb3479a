#!/bin/sh
# Runs a compile through ccache so that a source or header edited while it compiles
# leaves nothing in the cache. ccache hashes the inputs before the compiler reads them:
# a file saved in between gets the new object stored under the old contents' key, and
# every later build of the old contents (a reverted edit) takes that object back.
#
#   ccache-guard.sh <ccache> <compiler> <args...>
#
# is the build's compiler launcher; ccache runs the compiler through this script again
# (as its prefix command, with MORAVIN_COMPILE_STAMP set).
#
# The launcher marks its start time, and the second run marks the end of a compile that
# worked; when a file in the compile's dependency file was changed between the two, the
# second run removes the object and fails the compile, so ccache stores nothing, and the
# launcher compiles once more from the files as they are now. A file's time after the
# end is no change during the compile but a file dated ahead of the clock (a tree copied
# from a machine whose clock runs ahead): it compiles as any other. Cache hits never run
# the compiler, so they cost nothing more.

# The files a compiler's dependency file names, one a line: it lists the target, then the
# source and every header it read, one line each or several to a line, with a space in a
# path written "\ ".
list_deps() {
  sed -e '1s/^[^:]*: *//' -e 's/ *\\$//' -e 's/^ *//' -e 's/\\ /\x01/g' \
    -e 's/  */\n/g' -e 's/\x01/ /g' -e 's/\\#/#/g' -e 's/\$\$/$/g' "$1" | grep -v '^$'
}

# changed_since <stamp> <depfile> <output> <what is done again>: marks the end of the span
# that began with <stamp>; when a file <depfile> names was changed within it, says so,
# removes <output>, marks <stamp>.changed and fails.
changed_since() {
  touch "$1.end"
  [ -n "$2" ] && [ -f "$2" ] || return 1
  changed=$(list_deps "$2" |
    xargs -r -d '\n' sh -c 'find "$@" -maxdepth 0 \( \( -newer "$0" ! -newer "$0.end" \) -o \
      \( -cnewer "$0" ! -cnewer "$0.end" \) \) -print 2>/dev/null' "$1" | head -1)
  [ -n "$changed" ] || return 1
  echo "ccache-guard: $changed changed while $4 ${3:-}; $4 it again" >&2
  [ -n "${3:-}" ] && rm -f "$3"
  : > "$1.changed"
}

if [ -n "${MORAVIN_COMPILE_STAMP:-}" ]; then
  "$@" || exit
  depfile=
  output=
  prev=
  for arg in "$@"; do
    [ "$prev" = -MF ] && depfile=$arg
    [ "$prev" = -o ] && output=$arg
    prev=$arg
  done
  changed_since "$MORAVIN_COMPILE_STAMP" "$depfile" "$output" compiling && exit 1
  exit 0
fi

ccache=$1
shift

# ccache keys every compile to the locale (LANG, LC_ALL, LC_CTYPE, LC_MESSAGES: they pick
# the language of the compiler's messages, which it stores), so a clone built under another
# locale would take nothing from the cache. The compiler runs under one locale, whatever
# the user's.
unset LANG LANGUAGE LC_CTYPE LC_MESSAGES
export LC_ALL=C.UTF-8

# A precompiled header holds the absolute paths of its build folder, so its bytes differ
# from one clone to the next and every compile that uses it would miss the cache in a
# clone elsewhere. ccache reads <header>.pch.sum in its place when one is there
# (pch_external_checksum): the launcher writes it after a header is made, from what the
# header's contents depend on (its compile's arguments and the contents of every file it
# read), with the paths below the cache's base folder made relative. The header itself is
# keyed to its folder (no base folder for its compile): clang checks the files it was made
# from at the paths it holds, so one made in another clone is not for this one.
# Its users' objects are stored under that checksum, so it must be of the very files the
# header was made from: a file saved after the compile but before the checksum would key
# objects made with the old header (GCC takes it as it is) to the new contents, for every
# later build of them. The checksum stands only when none of the files it reads changed
# since the header's compile (or cache lookup) began; otherwise the header is made again.
# (The header itself is safe in ccache: it records no time for a file changed after the
# compile began, and hands a header back only while its files keep the times it holds.)
pch=
depfile=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && case $arg in *.pch | *.gch) pch=$arg ;; esac
  [ "$prev" = -MF ] && depfile=$arg
  prev=$arg
done
# Writes the checksum to <header>.sum.tmp.
pch_sum() {
  [ -n "$depfile" ] && [ -f "$depfile" ] || return 1
  { printf '%s\n' "$@" && list_deps "$depfile" | grep -vxF "$pch" | xargs -r -d '\n' sha256sum --; } >"$pch.sum.in" ||
    return 1
  awk -v base="$base" \
    'base != "" { while ((i = index($0, base)) > 0) $0 = substr($0, 1, i - 1) substr($0, i + length(base)) } 1' \
    "$pch.sum.in" | sha256sum >"$pch.sum.tmp" && rm -f "$pch.sum.in"
}
# ccache splits its prefix command at spaces, so a clone in a folder whose path holds
# one hands ccache this script through a link in a temporary folder without spaces.
tmp=${TMPDIR:-/tmp}
case $tmp in *' '*) tmp=/tmp ;; esac
dir=$(mktemp -d "$tmp/moravin-compile.XXXXXX") || exit
trap 'rm -rf "$dir"' EXIT
case $0 in /*) self=$0 ;; *) self=$PWD/$0 ;; esac
ln -s "$self" "$dir/guard" || exit
stamp=$dir/stamp
base=${CCACHE_BASEDIR:-}
if [ -n "$pch" ]; then
  # A header's preprocessed form keeps none of its #defines, so a lookup by that form
  # (which the cache's PCH sloppiness allows) would hand back the header made before a
  # define changed: the header is looked up by the contents of the files it reads alone.
  export CCACHE_BASEDIR= CCACHE_DEPEND=1
fi
tries=0
while :; do
  touch "$stamp"
  rm -f "$stamp.changed" "$stamp.end"
  [ -n "$pch" ] && rm -f "$pch.sum"
  # A prefix command the user gave ccache (a distributed compiler) still runs, inside.
  MORAVIN_COMPILE_STAMP=$stamp CCACHE_PREFIX="$dir/guard${CCACHE_PREFIX:+ $CCACHE_PREFIX}" "$ccache" "$@"
  rc=$?
  if [ $rc -eq 0 ] && [ -n "$pch" ]; then
    if ! pch_sum "$@"; then
      rm -f "$pch.sum.tmp" "$pch.sum.in"
    elif changed_since "$stamp" "$depfile" "$pch" making; then
      rm -f "$pch.sum.tmp"
      rc=1
    else
      mv -f "$pch.sum.tmp" "$pch.sum"
    fi
  fi
  tries=$((tries + 1))
  # A file saved again and again (an editor's autosave) gets a few tries; the last
  # result stands, and its failure makes the build stop with the message above.
  [ -e "$stamp.changed" ] && [ $tries -lt 3 ] || break
done
exit $rc
