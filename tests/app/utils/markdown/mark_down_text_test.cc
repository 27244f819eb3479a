/*
 * Checks how MarkDown merges, sorts, parses and styles multi-line markup, mostly by comparing
 * exact output. A fixture fixes the time zone, the clock and the random digits, so an id or stamp
 * given during a call can be written into the expected text. The two-way merge pairs lines by id
 * when it can and by their text otherwise; the three-way merge compares both sides with a common
 * base instead of trusting stamps. Both are driven by tables of named rows, while the other tests
 * call their function directly. The whole suite runs once for each time zone listed at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/scoped_time_zone.h"
#include "tests/app/utils/markdown/markup_test_env.h"
#include "utils/markdown/mark_down.h"

namespace moravin {
namespace {

// Cuts at '\n' only and keeps empty pieces, so the count is the number of breaks plus one: "a\n"
// gives "a" and "", and an empty text gives one empty line. The size checks on merged text below
// rely on this, since a stray trailing break would show up as an extra line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// The parameter is a time zone name. GoogleTest builds a new fixture for each test, so a test may
// change t_ without affecting the next one.
class MarkDownTextZoned : public ::testing::TestWithParam<const char*> {
 protected:
  // Has to stay the first member: members are initialised in declaration order, and the two local
  // times below must be worked out with the zone already set.
  test::ScopedTimeZone zone_{GetParam()};
  // The clock stands at 12 March, 15:04:05, and the digit source answers 123 while nothing is
  // queued. A line that gets a new id therefore gets 0312150405123: month, day, hour, minute,
  // second, then the draw.
  test::MarkupTestEnv t_{DateTime::local(2024, 3, 12, 15, 4, 5)};
  // Same instant as the clock in t_, as whole seconds since the epoch, the unit of a tsp tag. It
  // is computed rather than written out because one local time is a different instant in each
  // zone: 14:04:05 UTC for Berlin, 07:04:05 UTC for Shanghai.
  const std::string now_ = std::to_string(DateTime::local(2024, 3, 12, 15, 4, 5).microsecondsSinceEpoch() / 1'000'000);
};

// Which path a row takes depends on ids. Lines of second that lack an id are given one before the
// choice, but lines of first are not, so a single id-less line in first, even the empty one after
// a trailing break, moves the whole merge to matching by text.
TEST_P(MarkDownTextZoned, MergeTable) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    // A std::string, unlike the inputs, because one row joins its expected text from now_ at run
    // time.
    std::string expected;
  };
  // In the first id row the result follows second's order, ids ending 2, 1, 5, 4, and then adds 3,
  // which only first holds. Stamp 200 beats 100 for 2, 100 beats 50 for 1, and the tie at 300 goes
  // to "eps second". In the row with b and b2 the older stamp wins: b carries 90 like its
  // neighbours, while b2 has 85 among lines stamped 80, which marks it as the edited one. With
  // times of their own on both sides, as x and y have, both lines stay.
  const Case kCases[] = {
      {"empty first gives second unchanged", "", "a\nb\n", "a\nb\n"},
      {"empty second gives first unchanged", "a \n", "", "a \n"},
      {"by id: newer wins, tie to second, deleted line comes back last",
       "[id:0301000000001][tsp:100]alpha\n[id:0301000000002][tsp:100]beta\n[id:0301000000003][tsp:100]gamma\n"
       "[id:0301000000005][tsp:300]eps",
       "[id:0301000000002][tsp:200]beta changed\n[id:0301000000001][tsp:50]alpha old\n"
       "[id:0301000000005][tsp:300]eps second\n[id:0301000000004][tsp:10]delta",
       "[id:0301000000002][tsp:200]beta changed\n[id:0301000000001][tsp:100]alpha\n"
       "[id:0301000000005][tsp:300]eps second\n[id:0301000000004][tsp:10]delta\n[id:0301000000003][tsp:100]gamma"},
      {"by id: lines are re-written in standard order",
       "[tsp:100][id:0301000000001]a", "[+][tsp:100][id:0301000000001]a",
       "[+][id:0301000000001][tsp:100]a"},
      {"by id: a line of second without id gets one now",
       "[id:0301000000001][tsp:100]a", "[id:0301000000001][tsp:100]a\nnew",
       "[id:0301000000001][tsp:100]a\n[id:0312150405123][tsp:" + now_ + "]new"},
      {"by id: a line stamped apart on two devices pairs by its text and comes out once",
       "[id:0301000000001][tsp:100]line 0\n[id:0301000000002][tsp:100]four",
       "[id:0302000000001][tsp:90]line 0\n[id:0302000000002][tsp:90]three",
       "[id:0301000000001][tsp:100]line 0\n[id:0302000000002][tsp:90]three\n[id:0301000000002][tsp:100]four"},
      {"by id: of two equal lines only the one without a partner pairs by text",
       "[id:0301000000001][tsp:100]a\n[id:0301000000002][tsp:100]a",
       "[id:0301000000001][tsp:100]a\n[id:0302000000003][tsp:100]a",
       "[id:0301000000001][tsp:100]a\n[id:0302000000003][tsp:100]a"},
      {"by id: the one line left on each side, edited on one with its own time, pairs with its old self",
       "[id:0302000000001][tsp:90]a\n[id:0302000000002][tsp:90]b\n[id:0302000000003][tsp:90]c",
       "[id:0301000000001][tsp:80]a\n[id:0301000000002][tsp:85]b2\n[id:0301000000003][tsp:80]c",
       "[id:0302000000001][tsp:90]a\n[id:0301000000002][tsp:85]b2\n[id:0302000000003][tsp:90]c"},
      {"by id: the same with the edit on the first side",
       "[id:0302000000001][tsp:80]a\n[id:0302000000002][tsp:85]b2\n[id:0302000000003][tsp:80]c",
       "[id:0301000000001][tsp:90]a\n[id:0301000000002][tsp:90]b\n[id:0301000000003][tsp:90]c",
       "[id:0301000000001][tsp:90]a\n[id:0302000000002][tsp:85]b2\n[id:0301000000003][tsp:90]c"},
      {"by id: two lines with times of their own are two lines",
       "[id:0302000000001][tsp:90]a\n[id:0302000000002][tsp:95]y",
       "[id:0301000000001][tsp:80]a\n[id:0301000000002][tsp:85]x",
       "[id:0302000000001][tsp:90]a\n[id:0301000000002][tsp:85]x\n[id:0302000000002][tsp:95]y"},
      {"by id: an id twice in second pairs once",
       "[id:0301000000001][tsp:100]a", "[id:0301000000001][tsp:90]a\n[id:0301000000001][tsp:90]b",
       "[id:0301000000001][tsp:100]a\n[id:0301000000001][tsp:90]b"},
      {"one line without id sends all to the key merge",
       "[id:0301000000001][tsp:100]a\nb", "[id:0301000000001][tsp:200]a",
       "[id:0301000000001][tsp:200]a\nb"},
      {"key: tick in first survives", "[+]a\nb", "a\nb\nc", "[+]a\nb\nc"},
      {"key: tick only in second", "a", "[+]a", "[+]a"},
      {"key: repeat in second comes out once", "a\nx", "a\na\nb", "a\nb\nx"},
      {"key: dropped last line leaves its break", "a\nz", "a\nb\na", "a\nb\n\nz"},
      {"key: a trailing line break means an empty line, so no id merge",
       "[id:0301000000001][tsp:100]a\n", "[id:0301000000001][tsp:50]a changed",
       "[id:0301000000001][tsp:50]a changed\n[id:0301000000001][tsp:100]a"},
      {"key: delayed line keyed with its suffix", "[delay:2024-03-12][+]task", "task(3-5)", "[delay:2024-03-12][+]task"},
      {"key: result trimmed at the end only", "a\n\n", "b \t", "b \t\na"},
  };
  // The trace puts the row's name into a failure message, and EXPECT lets the remaining rows run
  // after one fails.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MarkDown::mergeMultiLine(c.first, c.second, t_.env), c.expected);
  }
}

// New ids must differ from those already in the text and from each other, even when the random
// source offers no variety.
TEST_P(MarkDownTextZoned, MergeByIdNeverGivesTwoLinesOneId) {
  // The random source keeps answering 5, and the first text already holds that id.
  t_.env.randomDigits = [] { return 5; };
  // Ends in 005, the draw of 5 padded to three digits, so the first id tried for a new line at
  // this clock time is already taken.
  const std::string first = "[id:0312150405005][tsp:100]old";
  // Three lines without ids arrive in the same second, so each of them runs into the same draw and
  // has to find another free id.
  const std::string second = "[id:0312150405005][tsp:100]old\none\ntwo\nthree";
  const std::string merged = MarkDown::mergeMultiLine(first, second, t_.env);
  const std::vector<std::string> lines = splitLines(merged);
  // Stops the test here on a wrong count, because the id count further down means nothing unless
  // there are exactly four lines.
  ASSERT_EQ(lines.size(), 4u) << merged;
  std::set<std::string> ids;
  for (const std::string& line : lines) {
    MarkDown m(t_.env);
    m.parse(line);
    // An ASSERT rather than an EXPECT, since the next statement dereferences the optional, which
    // is undefined when it is empty.
    ASSERT_TRUE(m.id.has_value()) << line;
    // The set swallows duplicates, so two lines sharing an id would leave fewer than four entries.
    ids.insert(*m.id);
  }
  EXPECT_EQ(ids.size(), 4u) << merged;
  // Merging the result again with itself keeps every line.
  EXPECT_EQ(splitLines(MarkDown::mergeMultiLine(merged, merged, t_.env)).size(), 4u);
}

TEST_P(MarkDownTextZoned, MergeFallsBackToKeysWhenIdsAreSwitchedOff) {
  // Takes effect although env was built earlier, because its autoIdEnabled callback reads this
  // flag at the time of the call.
  t_.autoId = false;
  // Without new ids the second text's lines stay id-less and are matched by text.
  EXPECT_EQ(MarkDown::mergeMultiLine("[id:0301000000001][tsp:100]a\nold", "[+]a\nnew", t_.env), "[+]a\nnew\nold");
}

// A side counts as having changed a line when its content differs from base; a different stamp
// alone is no change. An edit on one side beats an untouched or deleted line on the other, and
// differing edits on both sides are both kept.
TEST_P(MarkDownTextZoned, ThreeWayMergeTable) {
  // Ids: 1..4 stand for 0301000000001..4; the line a merge gives a new id gets the env's
  // draw 0312150405123.
  const std::string milk = "[id:0301000000001][tsp:100]Buy milk";
  const std::string bread = "[id:0301000000002][tsp:100]Bread";
  const std::string eggs = "[id:0301000000003][tsp:100]Eggs";
  // The common ancestor of most rows. Its stamps are all 100, so a row can make a side look older
  // with 50 or newer with 200.
  const std::string base = milk + "\n" + bread + "\n" + eggs;
  struct Case {
    const char* name;
    // These three follow the argument order of mergeThreeWay. The sides are not interchangeable:
    // when both edit a line differently, mine stays in place with its id and theirs follows with a
    // new one.
    std::string base;
    std::string mine;
    std::string theirs;
    std::string expected;
  };
  // In the skewed clock row mine stamps milk 99999 but leaves its words alone, so theirs' edit
  // stamped 101 wins, while Bread, edited by neither, keeps 99999. In the row with Tea twice,
  // theirs' Tea pairs with mine's first one, Cake follows it as it did on its own side, and Coffee
  // and the second Tea come after. Where one id is new on both sides with two texts, the line
  // written first keeps it: Green tea holds the id ending 4, and Tea is given 0312150405123.
  const Case kCases[] = {
      {"unchanged here, changed there: theirs, though its stamp is older", base, base,
       milk + "\n[id:0301000000002][tsp:50]Rye bread\n" + eggs, milk + "\n[id:0301000000002][tsp:50]Rye bread\n" + eggs},
      {"changed here, unchanged there: mine, though its stamp is older", base,
       "[id:0301000000001][tsp:50]Buy milk 2 litres\n" + bread + "\n" + eggs, base,
       "[id:0301000000001][tsp:50]Buy milk 2 litres\n" + bread + "\n" + eggs},
      {"skewed clock: lines only looked at here, stamped far ahead, take theirs' edit", base,
       "[id:0301000000001][tsp:99999]Buy milk\n[id:0301000000002][tsp:99999]Bread\n" + eggs,
       "[id:0301000000001][tsp:101]Buy milk and oat flakes\n" + bread + "\n" + eggs,
       "[id:0301000000001][tsp:101]Buy milk and oat flakes\n[id:0301000000002][tsp:99999]Bread\n" + eggs},
      {"changed both in the same second: mine in place, theirs after it as a line of its own", base,
       "[id:0301000000001][tsp:200]Buy milk 2 litres\n" + bread + "\n" + eggs,
       "[id:0301000000001][tsp:200]Buy oat milk\n" + bread + "\n" + eggs,
       "[id:0301000000001][tsp:200]Buy milk 2 litres\n[id:0312150405123][tsp:200]Buy oat milk\n" + bread + "\n" + eggs},
      {"changed both, theirs newer: still both", base, "[id:0301000000001][tsp:200]Milk\n" + bread + "\n" + eggs,
       "[id:0301000000001][tsp:300]Oat milk\n" + bread + "\n" + eggs,
       "[id:0301000000001][tsp:200]Milk\n[id:0312150405123][tsp:300]Oat milk\n" + bread + "\n" + eggs},
      {"changed both the same way: once", base, "[+][id:0301000000001][tsp:200]Buy milk\n" + bread + "\n" + eggs,
       "[+][id:0301000000001][tsp:300]Buy milk\n" + bread + "\n" + eggs,
       "[+][id:0301000000001][tsp:200]Buy milk\n" + bread + "\n" + eggs},
      {"deleted there, untouched here: stays deleted", base, base, milk + "\n" + eggs, milk + "\n" + eggs},
      {"deleted here, untouched there: stays deleted", base, milk + "\n" + eggs, base, milk + "\n" + eggs},
      {"deleted there, changed here: the change stays", base,
       milk + "\n[id:0301000000002][tsp:200]Bread rolls\n" + eggs, milk + "\n" + eggs,
       milk + "\n[id:0301000000002][tsp:200]Bread rolls\n" + eggs},
      {"deleted here, changed there: the change comes back in its place", base, milk + "\n" + eggs,
       milk + "\n[id:0301000000002][tsp:200]Bread rolls\n" + eggs,
       milk + "\n[id:0301000000002][tsp:200]Bread rolls\n" + eggs},
      {"new on both: each where its side put it", base,
       milk + "\n" + bread + "\n" + eggs + "\n[id:0301000000004][tsp:200]Mine at the end",
       "[id:0301000000005][tsp:200]Theirs first\n" + milk + "\n[id:0301000000006][tsp:200]Theirs after milk\n" +
           bread + "\n" + eggs,
       "[id:0301000000005][tsp:200]Theirs first\n" + milk + "\n[id:0301000000006][tsp:200]Theirs after milk\n" +
           bread + "\n" + eggs + "\n[id:0301000000004][tsp:200]Mine at the end"},
      {"the same line new on both with ids of its own: once", base,
       base + "\n[id:0301000000004][tsp:200]Tea", base + "\n[id:0301000000005][tsp:201]Tea",
       base + "\n[id:0301000000004][tsp:200]Tea"},
      {"a new line under theirs' deleted line goes after the line before that", base, base,
       milk + "\n[id:0301000000004][tsp:200]Tea\n" + eggs, milk + "\n[id:0301000000004][tsp:200]Tea\n" + eggs},
      {"emptied here, untouched there: empty", base, "", base, ""},
      {"emptied there, untouched here: empty", base, base, "", ""},
      {"emptied here, one line changed there: that line", base, "",
       milk + "\n[id:0301000000002][tsp:200]Bread rolls\n" + eggs, "[id:0301000000002][tsp:200]Bread rolls"},
      {"lines without ids pair by text, a tick is a change", "a\nb\nc", "a\nb\nc\nd", "[+]a\nc", "[+]a\nc\nd"},
      {"lines given ids apart on each side pair by text", "a\nb",
       "[id:0301000000001][tsp:100]a\n[id:0301000000002][tsp:100]b",
       "[id:0302000000001][tsp:90]a\n[id:0302000000002][tsp:90]b2",
       "[id:0301000000001][tsp:100]a\n[id:0302000000002][tsp:90]b2"},
      {"no base: every line of both, once", "", "a\nb", "b\nc", "a\nb\nc"},
      // Lines new on both sides are looked up by id, then by content.
      {"theirs' lines after a line new on both follow mine's copy of it", base,
       base + "\n[id:0301000000004][tsp:200]Tea\n[id:0301000000005][tsp:200]Mine only",
       base + "\n[id:0301000000006][tsp:201]Tea\n[id:0301000000007][tsp:201]Theirs after tea",
       base + "\n[id:0301000000004][tsp:200]Tea\n[id:0301000000007][tsp:201]Theirs after tea\n"
              "[id:0301000000005][tsp:200]Mine only"},
      {"a line new twice here and once there: once more, after the first", base,
       base + "\n[id:0301000000004][tsp:200]Tea\n[id:0301000000005][tsp:200]Coffee\n[id:0301000000006][tsp:200]Tea",
       base + "\n[id:0301000000007][tsp:201]Tea\n[id:0301000000008][tsp:201]Cake",
       base + "\n[id:0301000000004][tsp:200]Tea\n[id:0301000000008][tsp:201]Cake\n[id:0301000000005][tsp:200]Coffee\n"
              "[id:0301000000006][tsp:200]Tea"},
      {"one id new on both with two texts: both, the first written keeps the id", base,
       base + "\n[id:0301000000004][tsp:200]Tea", base + "\n[id:0301000000004][tsp:201]Green tea",
       base + "\n[id:0301000000004][tsp:201]Green tea\n[id:0312150405123][tsp:200]Tea"},
      {"an id new on both naming another text than a line of mine with theirs' text: once, there", base,
       base + "\n[id:0301000000004][tsp:200]Tea\n[id:0301000000005][tsp:200]Cake",
       base + "\n[id:0301000000005][tsp:201]Tea\n[id:0301000000006][tsp:201]Scones",
       base + "\n[id:0301000000004][tsp:200]Tea\n[id:0301000000006][tsp:201]Scones\n[id:0301000000005][tsp:200]Cake"},
      {"the same words new on both, ticked on one: two lines", base, base + "\n[id:0301000000004][tsp:200]Tea",
       base + "\n[+][id:0301000000005][tsp:201]Tea",
       base + "\n[+][id:0301000000005][tsp:201]Tea\n[id:0301000000004][tsp:200]Tea"},
      {"the same words new on both, one coloured: two lines", base, base + "\n[id:0301000000004][tsp:200]Tea",
       base + "\n<font color=\"#FF0000\">[id:0301000000005][tsp:201]Tea</font>",
       base + "\n<font color=\"#FF0000\">[id:0301000000005][tsp:201]Tea</font>\n[id:0301000000004][tsp:200]Tea"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The digit queue stays empty, so each draw is 123 whatever the order of the rows. No row
    // expects more than one new id.
    EXPECT_EQ(MarkDown::mergeThreeWay(c.base, c.mine, c.theirs, t_.env), c.expected);
  }
}

// Guards against two devices passing changes back and forth without end, each merge producing yet
// another text.
TEST_P(MarkDownTextZoned, ThreeWayMergeSettlesOnBothSides) {
  // Each side merges the other's version against the base it holds; when one side's
  // result reaches the other, merging it there changes nothing more.
  const std::string base = "[id:0301000000001][tsp:100]Buy milk\n[id:0301000000002][tsp:100]delete me";
  const std::string a = "[id:0301000000001][tsp:200]Buy oat milk";
  const std::string b = "[id:0301000000001][tsp:200]Buy milk 2 litres\n[id:0301000000002][tsp:100]delete me";
  // B is "mine" here, so its "2 litres" keeps the id and A's "oat milk" becomes a new line.
  // "delete me" goes, because A removed it and B left it as it was in base.
  const std::string onB = MarkDown::mergeThreeWay(base, b, a, t_.env);
  EXPECT_EQ(onB, "[id:0301000000001][tsp:200]Buy milk 2 litres\n[id:0312150405123][tsp:200]Buy oat milk");
  // A uploaded `a` and now receives B's merge: A's text is unchanged since then.
  EXPECT_EQ(MarkDown::mergeThreeWay(a, a, onB, t_.env), onB);
}

// Open lines come first and ticked ones last, each group in its old order.
TEST_P(MarkDownTextZoned, SortCompleteText) {
  EXPECT_EQ(MarkDown::sortCompleteText("a\n[+]b\nc\n[+]d", t_.env), "a\nc\n[+]b\n[+]d");
  // The two empty lines after "a" count as open, so they move ahead of the ticked line: "a", "",
  // "", "[+]b". The spaces behind b are gone from the result.
  EXPECT_EQ(MarkDown::sortCompleteText("[+]b  \na\n\n", t_.env), "a\n\n\n[+]b");
  // The tick is found inside the colour tag, and the line moves with its tag intact.
  EXPECT_EQ(MarkDown::sortCompleteText("<font color=\"#FF0000\">[+]x</font>\ny", t_.env),
            "y\n<font color=\"#FF0000\">[+]x</font>");
  EXPECT_EQ(MarkDown::sortCompleteText("", t_.env), "");
}

TEST_P(MarkDownTextZoned, ParseMultiLine) {
  // A tick in mid-line is dropped and the spaces on both sides of it stay, hence two between x and
  // y. Tags are put in standard order, id before tsp, and "\r\n" comes out as two breaks.
  EXPECT_EQ(MarkDown::parseMultiLine("x [+] y\n\n[tsp:5][id:0312150405123]z\r\nlast", t_.env),
            "x  y\n\n[id:0312150405123][tsp:5]z\n\nlast");
  // The delay stays a tag here; only the display functions tested below turn it into the "(3-5)"
  // suffix. The final break is kept.
  EXPECT_EQ(MarkDown::parseMultiLine("[delay:2024-03-12]a\n", t_.env), "[delay:2024-03-12]a\n");
  EXPECT_EQ(MarkDown::parseMultiLine("", t_.env), "");
}

TEST_P(MarkDownTextZoned, StyledText) {
  TextSpanStyle base;
  base.color = 0xFF222222u;
  const std::uint32_t disable = MarkDownEnv::kDefaultDisableColor;

  // The leading space decides: a single line is taken as it is, so the tag is removed without
  // marking the line done, while buildTextSpan below treats the same text as completed.
  const TextSpan single = MarkDown::buildSingleLine(" [+]x", base, t_.env);
  EXPECT_EQ(single.text, " x");  // not trimmed, so not completed
  EXPECT_EQ(single.style, base);
  EXPECT_EQ(MarkDown::buildSingleLine("", base, t_.env), (TextSpan{.text = "", .style = base}));

  const TextSpan spans = MarkDown::buildTextSpan(
      " [+]x\n<font color=\"#FF0000\">[+]red</font>\n<font color=\"#00FF00\">green</font>\n[delay:2024-03-12]late",
      base, t_.env);
  // Must stop the test on a mismatch, because the children are indexed right after it. There is
  // one child per line, and each but the last carries its line break.
  ASSERT_EQ(spans.children.size(), 4u);
  const TextSpan& done = spans.children[0];
  EXPECT_EQ(done.text, "x\n");
  EXPECT_EQ(done.style.color, disable);
  EXPECT_EQ(done.style.decoration, TextDecoration::lineThrough);
  EXPECT_EQ(done.style.decorationStyle, TextDecorationStyle::solid);
  EXPECT_EQ(done.style.decorationColor, disable);
  const TextSpan& red = spans.children[1];
  EXPECT_EQ(red.text, "red\n");
  // A done line with a colour of its own keeps that colour at half opacity, alpha 0x80, instead of
  // the disable colour, while its strike-through stays fully opaque at 0xFF.
  EXPECT_EQ(red.style.color, 0x80FF0000u);
  EXPECT_EQ(red.style.decorationColor, 0xFFFF0000u);
  const TextSpan& green = spans.children[2];
  EXPECT_EQ(green.text, "green\n");
  // The markup colour has no alpha, so 00FF00 becomes fully opaque 0xFF00FF00.
  EXPECT_EQ(green.style.color, 0xFF00FF00u);
  EXPECT_EQ(green.style.decoration, TextDecoration::none);
  EXPECT_EQ(spans.children[3].text, "late(3-5)");
  // A delay changes the text only, not the style.
  EXPECT_EQ(spans.children[3].style, base);
  EXPECT_TRUE(MarkDown::buildTextSpan("", base, t_.env).children.empty());

  // Gives one flat span in the base style: colour and tick leave no trace, the delay still shows
  // as a suffix, and the final break stays.
  const TextSpan outside = MarkDown::buildOutside("<font color=\"#FF0000\">[+]a</font>\n[delay:2024-03-12]b\n", base, t_.env);
  EXPECT_EQ(outside.text, "a\nb(3-5)\n");
  EXPECT_EQ(outside.style, base);
  EXPECT_TRUE(outside.children.empty());
}

// Ids written from the local time are the same in both zones while epoch stamps lie seven hours
// apart, so mixing up the two kinds of time fails in at least one of them.
INSTANTIATE_TEST_SUITE_P(Zones, MarkDownTextZoned, ::testing::Values("Europe/Berlin", "Asia/Shanghai"));

}  // namespace
}  // namespace moravin
