#!/usr/bin/env bash
# Services, models and controllers stay free of GTK so they test without a display.
set -uo pipefail
root=$1
cd "$root/app" || exit 1
hits=$(grep -rnE '#include\s*[<"](gtk|gtkmm|gdk|gdkmm)/' services modules/*/controllers modules/*/bindings \
  utils/date_util utils/markdown utils/solarlunar utils/encrypt_util utils/device_util storage orlenta 2>/dev/null \
  | grep -v '/views/' || true)
if [ -n "$hits" ]; then
  echo "GTK headers in logic code:"
  echo "$hits"
  exit 1
fi
echo "no GTK headers in services, models or controllers"
