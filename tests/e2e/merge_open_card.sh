#!/usr/bin/env bash
# Two devices change one line of a day at once, end to end against the standalone fake
# cloud on a fixed day (faketime, 10 March 2026, Shanghai time): the program has the day's
# card open and types at the end of "Buy milk" while the other device (sync_device)
# changes that line to "Buy oat milk" and uploads; the cloud's push brings the change into
# the open card. The typed words stay under the caret and what is typed next follows them,
# the other device's edit stays as a line of its own, and once the card is closed and
# synced the other device holds both. Then the other device, its clock three minutes
# behind, edits one line and deletes the other while the program only looks at the open
# day: neither is undone. Screenshots of the card after each merge. Needs an X display and
# a session bus.
app_lines='route|sync|dialog|WARN|CRIT'
source "$(dirname "$0")/other_device_flow.sh"

# The other device: one line with its id and time, as both devices then hold it.
line='[id:0310090000001][tsp:1773104400]'
other_device day 2026-03-10 "${line}Buy milk" sync || { echo "FAIL: the other device's first sync"; exit 1; }

start_program
await 'cloud sync button at' || stop
has_day() { [ -f "$box" ] && latest it_content | grep -q "$1"; }
eventually has_day 'Buy milk' || { click_place 'cloud sync button'; eventually has_day 'Buy milk'; } ||
  { die "the day never reached the program"; stop; }
eventually sync_ended || { die "the first sync never ended"; stop; }

# How dark the open card's second line is (0 black .. 1 white); the value read stays in
# `seen`. The card logs nothing when it takes in a change: its lines on the screen show it.
secondLineMean() { import -window "$wid" -crop 200x24+440+360 -colorspace gray -format '%[fx:mean]' info:; }
second_line() {  # darker|lighter than: polled until the card shows the change
  seen=$(secondLineMean)
  awk -v how="$1" -v b="$2" -v a="$seen" 'BEGIN { exit !(how == "darker" ? a < b - 0.02 : a > b + 0.02) }'
}

# Tuesday the 10th in the 1280 x 800 window: the third column of March's second week. The
# card opens with the caret at the end of its text.
m=$(mark)
click 495 330
dialog_drawn "$m" position || stop
oneLine=$(secondLineMean)
# Plain letters only (xdotool remaps a spare key for others, which a busy machine drops).
type_text "twolitres" || stop   # handled before the other device's edit comes in

other_device day 2026-03-10 "${line}Buy oat milk" sync || { die "the other device's edit did not go up"; stop; }
[ "$(ctl POST control/ws/send '{"sync":"1999999997"}')" = '{"sent":1}' ] || { die "no open socket to push to"; stop; }
eventually has_day 'oat milk' || { die "the other device's edit was not downloaded"; stop; }
# The edit stays a line of its own: what is typed next goes to the card that shows it.
eventually second_line darker "$oneLine" || { die "the open card never showed the other device's line"; stop; }
type_text "more" || stop
shot merge_open_card_merged

m=$(mark)
click 150 700   # outside the card: it closes and saves
logged_since "$m" 'dialog [0-9]* closed: position' || { die "the card did not close"; stop; }
content=$(latest it_content)
echo "$content" | grep -q 'Buy milktwolitresmore' || die "the typed words are not in the day: $content"
echo "$content" | grep -q 'Buy oat milk' || die "the other device's edit is not in the day: $content"

m=$(mark)
click_place 'cloud sync button'
logged_since "$m" 'cloud sync button: syncing' || die "no sync after the card closed"
eventually sync_ended || die "the sync never ended"
other_device sync show || die "the other device did not sync"
grep -q '^day zqcal_mdays_20260310 .*Buy milktwolitresmore' "$other/out" ||
  die "the typed words did not reach the other device: $(cat "$other/out")"
grep -q '^day zqcal_mdays_20260310 .*Buy oat milk' "$other/out" ||
  die "the other device lost its edit: $(cat "$other/out")"

[ $fail -ne 0 ] && stop

# 2. The other device, its clock three minutes behind the program's, changes one line and
#    deletes the other while the program has the day open and only looks; the program
#    closes the card and syncs: nothing comes back, nothing is reverted. The day starts as
#    two lines stamped by the program's clock, ahead of the other device's.
other_behind() {
  LD_PRELOAD="$faketime_lib" FAKETIME="@2026-03-10 08:57:30" FAKETIME_DONT_FAKE_MONOTONIC=1 other_device "$@"
}
ahead=$(date -d '2026-03-10 09:00:30' +%s)
behind=$(date -d '2026-03-10 08:57:30' +%s)
bread='[id:0310090000002]'
gone='[id:0310090000003]'
other_behind day 2026-03-10 "${bread}[tsp:$ahead]Buy bread"$'\n'"${gone}[tsp:$ahead]delete me" sync ||
  { die "the other device's day did not go up"; stop; }
[ "$(ctl POST control/ws/send '{"sync":"1999999998"}')" = '{"sent":1}' ] || { die "no open socket to push to"; stop; }
eventually has_day 'delete me' || { die "the two lines were not downloaded"; stop; }
# The edited line carries the other device's time, as its editor stamps it.
edited="${bread}[tsp:$behind]Buy bread and flakes"

m=$(mark)
click 495 330
dialog_drawn "$m" position || stop
twoLines=$(secondLineMean)
other_behind day 2026-03-10 "$edited" sync || { die "the other device's second edit did not go up"; stop; }
[ "$(ctl POST control/ws/send '{"sync":"1999999999"}')" = '{"sent":1}' ] || { die "no open socket to push to"; stop; }
eventually has_day 'bread and flakes' || { die "the other device's second edit was not downloaded"; stop; }
# The deleted line leaves the open card before it closes.
eventually second_line lighter "$twoLines" || { die "the open card still shows the deleted line"; stop; }
shot merge_open_card_looked
m=$(mark)
click 150 700
logged_since "$m" 'dialog [0-9]* closed: position' || { die "the card did not close"; stop; }
m=$(mark)
click_place 'cloud sync button'
logged_since "$m" 'cloud sync button: syncing' || die "no sync after the card closed"
eventually sync_ended || die "the sync never ended"
other_behind sync show || die "the other device did not sync"
grep -q '^day zqcal_mdays_20260310 .*Buy bread and flakes' "$other/out" ||
  die "the edit was reverted by a device that only looked: $(cat "$other/out")"
grep -q 'delete me' "$other/out" && die "the deleted line came back from a device that only looked: $(cat "$other/out")"
content=$(latest it_content)
echo "$content" | grep -q 'delete me' && die "the deleted line is back in the program's day: $content"

[ $fail -ne 0 ] && stop
echo "two devices on one open day ok"
exit 0
