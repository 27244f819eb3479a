#!/usr/bin/env bash
# The unity-name check finds the clashes planted in its fixture (an overload pair, a
# static function, a namespace-scope constant) and what a batched source leaks into the
# next (a using-directive in its anonymous namespace, a macro left defined); it passes an
# alias repeated word for word, a using-directive inside a function, a macro undefined
# again, the only source of a library and a source listed as compiled alone, and passes
# the real tree.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

out=$(python3 "$here/unity_names.py" "$here/fixtures/unity_clash")
[ $? -eq 1 ] || fail "the planted clashes were not refused"
for name in clampedDay label kRows; do
  grep -q "app_days: $name in app/days/month_page.cc, app/days/week_page.cc" <<<"$out" || fail "$name not reported"
done
for name in Text Cell; do
  grep -q ": $name in" <<<"$out" && fail "$name reported, but it is no clash"
done
grep -q "app_other" <<<"$out" && fail "a name of another library was reported"
grep -q "app_days: using namespace std::chrono leaks from app/days/month_page.cc" <<<"$out" ||
  fail "the using-directive in the anonymous namespace was not reported"
grep -q "app_days: macro kGridCells leaks from app/days/month_page.cc" <<<"$out" ||
  fail "the macro left defined was not reported"
grep -qE "string_literals|SQUARE|COMMENTED_OUT" <<<"$out" && fail "a contained directive or macro was reported"

# A source compiled alone shares no batch.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$here/fixtures/unity_clash/app" "$scratch/"
echo "days/week_page.cc" >"$scratch/app/unity_alone.txt"
python3 "$here/unity_names.py" "$scratch" >/dev/null || fail "a source listed in unity_alone.txt was still checked"

python3 "$here/unity_names.py" "$root" || fail "the tree has clashing file-local names or leaks (above)"
[ $status -eq 0 ] && echo "unity names: 1 passed, 0 failed" || echo "unity names: 0 passed, 1 failed"
exit $status
