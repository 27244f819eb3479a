#!/usr/bin/env bash
# Two devices of one account against the standalone fake cloud, each a process of its own
# with its own HOME (store, record boxes): edits made on one reach the other through the
# cloud, both ways, and conflicting edits end the same on both. Every check compares the
# devices' full record lists after both synced, so nothing may be lost or doubled either.
set -uo pipefail
runner=$1
device=$2
fail=0
die() { echo "FAIL: $*"; fail=1; }

. "$(dirname "$0")/fake_cloud_env.sh"
start_fake_cloud "$runner"
trap 'kill "$runner_pid" 2>/dev/null; wait "$runner_pid" 2>/dev/null; rm -rf "$home"' EXIT
ctl POST "control/sync/account?cookie=sid%3Dtwo&mid=mid-two" >/dev/null || { echo "FAIL: no sync account"; exit 1; }

mkdir -p "$home/a/Documents" "$home/b/Documents"
# dev NAME STEP...: one run of device NAME (output in $home/NAME.out).
dev() {
  local name=$1
  shift
  MORAVIN_SERVICE_BASE_URL=$base HOME=$home/$name XDG_DOCUMENTS_DIR=$home/$name/Documents \
    "$device" "$home/$name/Documents" mid-two "sid=two" "$@" >"$home/$name.out" 2>"$home/$name.err"
}
# same WHAT: both devices show the same records; prints them when not.
same() {
  dev a show && dev b show || { die "$1: show failed"; return; }
  cmp -s "$home/a.out" "$home/b.out" || { die "$1: the devices differ"; diff "$home/a.out" "$home/b.out"; }
}
has() {  # DEVICE LINE: the device's last output has the line
  grep -qxF -- "$2" "$home/$1.out" || { die "device $1 lacks '$2'"; cat "$home/$1.out"; }
}

# 1. Each device's new records reach the other.
dev a day 2024-03-01 "- from a" event ev-1 "Meeting" note note-1 "- list" sync || die "a: first sync"
dev b day 2024-03-02 "- from b" sync || die "b: first sync"
dev a sync || die "a: second sync"
same "new records"
has a "day zqcal_mdays_20240302 - from b"
has b "event ev-1 1 Meeting"

# 2. The same day edited on both while apart: the lines merge, on both.
dev a day 2024-03-05 "- a's line" || die "a: edit"
dev b day 2024-03-05 "- b's line" || die "b: edit"
dev a sync && dev b sync && dev a sync || die "merge syncs"
same "one day edited on both"
dev a show
grep -q "zqcal_mdays_20240305 .*a's line" "$home/a.out" && grep -q "zqcal_mdays_20240305 .*b's line" "$home/a.out" ||
  { die "the day did not keep both lines"; cat "$home/a.out"; }

# 3. The same event edited on both: one version (the later upload) on both.
dev a event ev-1 "Meeting at ten" || die "a: event edit"
dev b event ev-1 "Meeting moved" || die "b: event edit"
dev a sync && dev b sync && dev a sync || die "event syncs"
same "one event edited on both"
dev b show
has b "event ev-1 1 Meeting moved"

# 4. A change b uploads while a's upload is held (after a's index) reaches a next run.
ctl POST "control/fault?path=api/data/v1/upload&hold=1&times=1" >/dev/null
dev a day 2024-03-07 "- a late" sync &
a_pid=$!
for _ in $(seq 200); do [ "$(ctl GET "control/held?path=api/data/v1/upload")" = '{"count":1}' ] && break; sleep 0.05; done
[ "$(ctl GET "control/held?path=api/data/v1/upload")" = '{"count":1}' ] || die "a's upload was not held"
dev b day 2024-03-08 "- b meanwhile" sync || die "b: sync while a is held"
ctl POST "control/release?path=api/data/v1/upload" >/dev/null
wait "$a_pid" || die "a: the held sync failed"
dev a sync && dev b sync || die "after the held run"
same "a change between a's index and upload"
dev a show
has a "day zqcal_mdays_20240308 - b meanwhile"

# 5. Deletions: an event, a note and an emptied day.
dev a delete-event ev-1 delete-note note-1 day 2024-03-01 "" sync || die "a: deletions"
dev b sync || die "b: sync of the deletions"
same "deletions"
dev b show
has b "event ev-1 2 Meeting moved"
grep -q "^note note-1 2 " "$home/b.out" || die "the note is not deleted on b"
has b "day zqcal_mdays_20240301 "

# 6. A note deleted on one device while the other added a line: the deletion holds on
#    both, and the line is kept inside the deleted note.
dev a note note-2 "- first" sync || die "a: note-2"
dev b sync || die "b: note-2 arrives"
dev a delete-note note-2 || die "a: delete note-2"
dev b note note-2 $'- first\n- b added' sync || die "b: edit note-2"
dev a sync && dev b sync || die "note-2 syncs"
same "a note deleted here and edited there"
dev a show
grep -q "^note note-2 2 .*b added" "$home/a.out" || { die "note-2 is not deleted with b's line"; cat "$home/a.out"; }

# 7. A note edited on one device while the other deleted it: the edit is not swallowed,
#    the note stays alive on both with the edit.
dev a note note-3 "- first" sync || die "a: note-3"
dev b sync || die "b: note-3 arrives"
dev a note note-3 $'- first\n- a edited' || die "a: edit note-3"
dev b delete-note note-3 sync || die "b: delete note-3"
dev a sync && dev b sync || die "note-3 syncs"
same "a note edited here and deleted there"
dev b show
has b "note note-3 1 - first|- a edited"

# 8. A day card that held the older copy saves while the other device's version of the day
#    is taken in: both lines end on both devices.
dev b day 2024-03-10 "- b's day" sync || die "b: the day"
dev a sync-saving 2024-03-10 "- a's day" || die "a: the save during the download"
dev a sync && dev b sync || die "after the save during the download"
same "a day saved while its download was taken in"
dev b show
grep -q "^day zqcal_mdays_20240310 .*a's day" "$home/b.out" && grep -q "^day zqcal_mdays_20240310 .*b's day" "$home/b.out" ||
  { die "the day did not keep both lines"; cat "$home/b.out"; }

# Nothing moves once both are in step.
dev a sync && dev b sync || die "final syncs"
same "at rest"

[ $fail -eq 0 ] && echo "PASS"
exit $fail
