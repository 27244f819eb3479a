#!/usr/bin/env bash
# Two rules of the tree, checked on every include:
#  1. Services, models and controllers stay free of GTK so they test without a display.
#  2. Inside app/, a folder includes only folders below it in the layer table; engine/,
#     embedder/ and plugins/ include nothing of app/.
# Each failure names the file, the include and the rule it breaks.
set -uo pipefail
root=$1
cd "$root" || exit 1
status=0

gtk=$(cd app && grep -rnE '#include\s*[<"](gtk|gtkmm|gdk|gdkmm)/' services modules/*/controllers \
  modules/*/bindings utils/date_util utils/markdown utils/solarlunar utils/encrypt_util utils/device_util \
  storage orlenta 2>/dev/null | grep -v '/views/' || true)
if [ -n "$gtk" ]; then
  echo "GTK headers in logic code (services, models and controllers must build without gtkmm):"
  echo "$gtk" | sed 's|^|  app/|'
  status=1
fi

# The layers of app/, lowest first. Folders on one line share a level and may include
# each other; a folder may include its own level and every level below it.
layers=(
  "framework"
  "init"
  "utils"
  "orlenta"
  "storage"
  "res"
  "net"
  "services"
  "components"
  "modules"
  "main routes main.cc"
)
declare -A level
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do level[$folder]=$i; done
done
order=$(printf '%s < ' "${layers[@]}" | sed 's/ < $//; s/main routes main.cc/main, routes/')

# Every quoted include of app/, engine/, embedder/ and plugins/ as "file<TAB>line<TAB>include".
includes=$(grep -rnE '^\s*#\s*include\s*"' app engine embedder plugins --include='*.h' --include='*.cc' \
  --include='*.cpp' --include='*.hpp' --include='*.in' 2>/dev/null \
  | sed -E 's/^([^:]+):([0-9]+):.*#\s*include\s*"([^"]+)".*/\1\t\2\t\3/')
# Files that exist outside app/ under an include root (the engine's and embedder's public
# headers): an include naming one of them is not app code.
public=$( (cd engine/include && find . -type f; cd ../../embedder/include && find . -type f) | sed 's|^\./||')
table=$(for f in "${!level[@]}"; do echo "$f ${level[$f]}"; done)

report=$(awk -F'\t' -v order="$order" -v table="$table" -v public="$public" '
  BEGIN {
    n = split(table, rows, "\n"); for (i = 1; i <= n; i++) { split(rows[i], kv, " "); lvl[kv[1]] = kv[2] }
    n = split(public, files, "\n"); for (i = 1; i <= n; i++) pub[files[i]] = 1
  }
  {
    file = $1; line = $2; inc = $3
    if (inc in pub) next
    sub(/^app\//, "", inc)
    target = inc; sub(/\/.*/, "", target)
    if (!(target in lvl) || inc !~ /\//) next
    if (file ~ /^app\//) {
      own = substr(file, 5); sub(/\/.*/, "", own)
      if (!(own in lvl)) next
      if (lvl[target] + 0 > lvl[own] + 0) {
        printf "%s:%s: includes \"%s\": %s/ may not include %s/, a layer above it. A folder of app/ includes only its own layer and those below: %s. Move the code up, move what it needs down, or hand it in through a hook set from above.\n", file, line, $3, own, target, order
      }
    } else {
      split(file, parts, "/")
      printf "%s:%s: includes \"%s\": %s/ may include nothing of app/ (app/ builds on it, not the other way).\n", file, line, $3, parts[1]
    }
  }' <<<"$includes")
if [ -n "$report" ]; then
  echo "$report"
  status=1
fi

if [ $status -eq 0 ]; then
  echo "no GTK headers in logic code; every include of app/ points to its own layer or one below"
fi
exit $status
