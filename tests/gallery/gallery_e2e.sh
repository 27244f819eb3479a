#!/usr/bin/env bash
# The component gallery end to end, light and dark, English and Simplified Chinese:
# every enabled button logs its tap on a click, disabled ones log nothing; Tab and Enter
# press a button; the radio box reports the negated value, also on Tab and Enter; a
# field's context menu opened by Shift+F10 selects all, cuts and pastes back; menus near
# the left, right and bottom edges stay inside the window, Down and Enter choose, Escape
# closes one running nothing; the empty views and the avatar whose host refuses.
# Screenshots go to <shots>/components. Needs an X display.
set -uo pipefail
gallery=$1
shots=$2/components
mkdir -p "$shots"
fail=0
die() { echo "FAIL: $*"; fail=1; }

start() {  # page theme lang -> pid wid log
  home=$(mktemp -d)
  log=$home/gallery.log
  HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config G_MESSAGES_DEBUG=moravin \
    "$gallery" --page "$1" --theme "$2" --lang "$3" >"$log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name 'gallery' | head -n1)
  [ -n "$wid" ] || { die "no gallery window for $1"; return 1; }
  # Laid out, then drawn: the first screenshot shows the page.
  for _ in $(seq 300); do grep -q "^pos " "$log" && grep -q "^drawn " "$log" && break; sleep 0.1; done
}
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"; }
place() { grep "^pos $1 " "$log" | tail -n1 | cut -d' ' -f3,4; }
click() {  # name
  local xy; xy=$(place "$1")
  [ -n "$xy" ] || { die "no place logged for $1"; return; }
  xdotool mousemove --window "$wid" $xy click 1
}
# Waits are for a line the gallery logs, bounded only so a real failure ends: a busy
# machine may take seconds to answer a key.
waitlog() {  # pattern
  for _ in $(seq 300); do grep -q "$1" "$log" && return 0; sleep 0.1; done
  return 1
}
waitcount() {  # pattern count
  for _ in $(seq 300); do [ "$(grep -c "$1" "$log")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

waitmore() {  # pattern count: waits for more lines than count (grep -E)
  for _ in $(seq 300); do [ "$(grep -cE "$1" "$log")" -gt "$2" ] && return 0; sleep 0.1; done
  return 1
}
# Runs "$@" and waits for one more line matching the pattern than there was before.
after() {  # pattern command...
  local pattern=$1 n
  shift
  n=$(grep -cE "$pattern" "$log")
  "$@"
  waitmore "$pattern" "$n"
}
# The gallery's visible windows: a popup menu of the toolkit adds its own.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Opens the focused field's context menu by Shift+F10 once the last one has gone, and waits
# until it shows: keys sent before would go to the field.
context_menu() {  # the window count with no menu open
  for _ in $(seq 300); do [ "$(windows)" -le "$1" ] && break; sleep 0.1; done
  xdotool key shift+F10
  for _ in $(seq 300); do [ "$(windows)" -gt "$1" ] && return 0; sleep 0.1; done
  return 1
}
# Clicks menu button $1 and waits until each of its items has been laid out again.
open_menu() {  # name
  local key counts=() i=0
  for key in search today note; do counts+=("$(grep -c "^pos $1-$key " "$log")"); done
  click "$1"
  for key in search today note; do
    waitmore "^pos $1-$key " "${counts[i]}" || return 1
    i=$((i + 1))
  done
}

for variant in "light en" "dark zh_CN"; do
  set -- $variant
  theme=$1 lang=$2
  if start buttons "$theme" "$lang"; then
    import -window root "$shots/buttons_${theme}_${lang}.png"
    for b in gradient gradient-long border border-text border-gradient border-icon float-add back; do
      click "$b"
      waitlog "^tap $b\$" || die "$b ($theme $lang) logged no tap"
    done
    for b in gradient-disabled border-disabled border-text-disabled; do click "$b"; done
    # Clicks are answered in the order sent: once an enabled button's later click was
    # answered, the disabled ones' clicks have been handled.
    click back
    waitcount '^tap back$' 2 || die "back logged no second tap ($theme $lang)"
    grep -q "^tap .*-disabled" "$log" && die "a disabled button reacted ($theme $lang)"
    click radio
    waitlog "^radio changed true" || die "radio box did not report true"
    click radio
    waitlog "^radio changed false" || die "radio box did not report false after its update"
    # Tab walks the buttons (a click leaves the focus where it was) until the radio box has
    # it, one key per answered focus move: keys sent faster than a busy program answers
    # would walk past the box.
    for _ in $(seq 20); do
      grep -q '^radio focused' "$log" && break
      moves=$(grep -c '^focus ' "$log")
      xdotool key Tab
      waitmore '^focus ' "$moves" || break
    done
    grep -q '^radio focused' "$log" || die "Tab never reached the radio box ($theme $lang)"
    xdotool key Return
    waitcount '^radio changed true' 2 || die "Tab and Enter did not press the radio box ($theme $lang)"
    # The box keeps the focus through its owner's update: Enter again unticks it.
    xdotool key Return
    waitcount '^radio changed false' 2 || die "a second Enter did not reach the radio box ($theme $lang)"
    grep -q '^radio unfocused' "$log" && die "the radio box lost the focus on its update ($theme $lang)"
    stop
  fi
  if start fields "$theme" "$lang"; then
    click email
    xdotool type --delay 30 'ab中文cd@x.y'
    waitlog "^changed email \[abcd@x.y\]$" || die "e-mail field kept ideographs or lost letters ($theme $lang)"
    grep '^changed email' "$log" | grep -q '中' && die "an ideograph reached the e-mail text"
    click email-clear
    waitlog "^changed email \[\]$" || die "clear button did not empty the e-mail field"
    click pwd
    xdotool type --delay 30 'secret'
    waitlog "^changed pwd \[secret\]$" || die "password not typed"
    click pwd-eye
    waitlog "^pwd shown true" || die "eye did not show the password"
    click code
    xdotool type --delay 30 '12ab3456789'
    waitlog "^changed code \[123456\]$" || die "code field took more than six digits or a letter"
    click get-code
    waitlog "^get code asked" || die "get-code press not passed on"
    sleep 0.3   # for the screenshot only: the countdown's first frame is not logged
    import -window root "$shots/fields_${theme}_${lang}.png"
    click get-code  # counting: no second request
    # Answered in order: once the eye's later click was, the press while counting was too.
    click pwd-eye
    waitlog "^pwd shown false" || die "the eye did not hide the password again"
    [ "$(grep -c '^get code asked' "$log")" = 1 ] || die "a press while counting asked again"
    # The context menu by keyboard (the clipboard starts empty): select all, cut, paste.
    click normal
    xdotool type --delay 30 'hello'
    waitlog "^changed normal \[hello\]$" || die "normal field not typed"
    plain=$(windows)
    context_menu "$plain" || die "Shift+F10 opened no context menu ($theme $lang)"
    sleep 0.3   # for the screenshot only: the toolkit's menu logs nothing when painted
    import -window root "$shots/context_menu_${theme}_${lang}.png"
    xdotool key Home Return   # the only entry: select all
    context_menu "$plain" || die "Shift+F10 opened no second context menu ($theme $lang)"
    xdotool key Home Return   # cut
    waitlog "^changed normal \[\]$" || die "the keyboard's context menu did not cut the selected text ($theme $lang)"
    context_menu "$plain" || die "Shift+F10 opened no third context menu ($theme $lang)"
    xdotool key Home Return   # paste
    waitcount '^changed normal \[hello\]$' 2 || die "the context menu did not paste the cut text ($theme $lang)"
    stop
  fi
  if start menu "$theme" "$lang"; then
    m=$(wc -l <"$log")
    open_menu menu-right || die "menu-right opened no menu ($theme $lang)"
    for _ in $(seq 300); do tail -n +"$((m + 1))" "$log" | grep -qE 'dialog [0-9]+ drawn: ' && break; sleep 0.1; done
    import -window root "$shots/menu_${theme}_${lang}.png"
    after 'dialog [0-9]+ closed' xdotool key Escape || die "Escape did not close the menu ($theme $lang)"
    open_menu menu-right || die "menu-right did not open again ($theme $lang)"
    xdotool key Down
    sleep 0.3   # for the screenshot only: the tint is not logged
    # The item reached by the keyboard is tinted (a menu opened by the mouse shows none).
    import -window root "$shots/menu_keys_${theme}_${lang}.png"
    xdotool key Return
    waitlog "^menu menu-right today" || die "keyboard choice not logged ($theme $lang)"
    [ "$(grep -c '^menu ' "$log")" = 1 ] || die "Escape ran an item ($theme $lang)"
    # Near each edge the whole menu stays 8 px inside the window.
    read -r width height <<<"$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {split($2, a, "x"); print a[1], a[2]}')"
    for b in menu-left menu-right menu-bottom; do
      open_menu "$b" || { die "$b opened no menu"; continue; }
      [ "$b" = menu-bottom ] && import -window root "$shots/menu_bottom_${theme}_${lang}.png"
      for key in search today note; do
        read -r cx cy w h <<<"$(grep "^pos $b-$key " "$log" | tail -n1 | cut -d' ' -f3-6)"
        { [ $((cx - w / 2)) -ge 8 ] && [ $((cx + w / 2)) -le $((width - 8)) ] &&
          [ $((cy - h / 2)) -ge 8 ] && [ $((cy + h / 2)) -le $((height - 8)) ]; } ||
          die "$b: item $key at $cx,$cy ${w}x$h leaves the ${width}x$height window ($theme $lang)"
      done
      after 'dialog [0-9]+ closed' xdotool key Escape || die "Escape did not close the $b menu ($theme $lang)"
    done
    stop
  fi
  if start views "$theme" "$lang"; then
    waitlog "picture not loaded" || die "the refused avatar was not reported ($theme $lang)"
    sleep 0.3   # for the screenshot only: the avatar's fallback frame is not logged
    import -window root "$shots/views_${theme}_${lang}.png"
    stop
  fi
done
exit $fail
