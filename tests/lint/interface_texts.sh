#!/usr/bin/env bash
# Texts a user reads come from the translation tables, so that an English interface shows
# no Chinese or Korean message (and the other way round). A Han or Hangul character inside
# a string literal of app/ is such a text, except in the files below, which hold calendar
# vocabulary or a per-language table of their own. Each failure names the file and line.
set -uo pipefail
root=$1
cd "$root/app" || exit 1

allowed=(
  res/language/translation_data.cc                 # the compiled tables themselves
  services/calendar/calendar_string_helper.cc      # dates written per language code
  services/calendar/calendar_string_helper.h
  utils/solarlunar/solar.cc                        # the solar and lunar calendars' names
  utils/solarlunar/lunar.cc
  utils/solarlunar/calendar_arith.h                # their out-of-range date text
  components/menu/zq_text_selection_toolbar.cc     # the text menu's four-language table
  modules/home/views/zidevivira/zi_devivira_list_estimate.cc  # a wide glyph to measure with
)
exclude=()
for f in "${allowed[@]}"; do exclude+=(--exclude="$(basename "$f")"); done

found=$(grep -rnP '"[^"\n]*[\x{3400}-\x{4DBF}\x{4E00}-\x{9FFF}\x{AC00}-\x{D7AF}\x{1100}-\x{11FF}]' \
  --include='*.cc' --include='*.h' "${exclude[@]}" . | grep -vP '^\./[^:]+:\d+:\s*//' || true)
if [ -n "$found" ]; then
  echo "Interface texts outside the translation tables (give each a key in app/res/language/tables):"
  echo "$found" | sed 's|^\./|  app/|'
  exit 1
fi
