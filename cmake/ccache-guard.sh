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
# The launcher marks its start time; after a compile that worked, the second run looks
# at every file in the compile's dependency file and, when one changed since that start,
# removes the object and fails the compile, so ccache stores nothing. The launcher then
# compiles once more from the files as they are now. Cache hits never run the compiler,
# so they cost nothing more. ccache splits its prefix command at spaces, so this
# script's path must hold none.

if [ -n "${MORAVIN_COMPILE_STAMP:-}" ]; then
  "$@" || exit
  depfile=
  prev=
  for arg in "$@"; do
    [ "$prev" = -MF ] && depfile=$arg
    [ "$prev" = -o ] && output=$arg
    prev=$arg
  done
  [ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
  # The dependency file lists the target, then the source and every header it read.
  # -newer looks at the change of contents, -cnewer also at a file moved into place.
  changed=$(sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr ' ' '\n' | grep -v '^$' |
    xargs -r sh -c 'find "$@" -maxdepth 0 \( -newer "$0" -o -cnewer "$0" \) -print 2>/dev/null' \
      "$MORAVIN_COMPILE_STAMP" | head -1)
  [ -z "$changed" ] && exit 0
  echo "ccache-guard: $changed changed while compiling ${output:-}; compiling again" >&2
  [ -n "${output:-}" ] && rm -f "$output"
  : > "$MORAVIN_COMPILE_STAMP.changed"
  exit 1
fi

ccache=$1
shift
stamp=$(mktemp "${TMPDIR:-/tmp}/moravin-compile.XXXXXX") || exit
trap 'rm -f "$stamp" "$stamp.changed"' EXIT
tries=0
while :; do
  touch "$stamp"
  rm -f "$stamp.changed"
  # A prefix command the user gave ccache (a distributed compiler) still runs, inside.
  MORAVIN_COMPILE_STAMP=$stamp CCACHE_PREFIX="$0${CCACHE_PREFIX:+ $CCACHE_PREFIX}" "$ccache" "$@"
  rc=$?
  tries=$((tries + 1))
  # A file saved again and again (an editor's autosave) gets a few tries; the last
  # result stands, and its failure makes the build stop with the message above.
  [ -e "$stamp.changed" ] && [ $tries -lt 3 ] || exit $rc
done
