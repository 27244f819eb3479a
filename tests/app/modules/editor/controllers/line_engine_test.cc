#include "modules/editor/controllers/line_engine.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/main_loop.h"
#include "support/scoped_time_zone.h"
#include "tests/app/utils/markdown/markup_test_env.h"

namespace moravin {
namespace {

using std::string;

// Lines as the engine writes them (2024-03-12 15:04:05 in Shanghai is 1710227045).
const string kRed = "<font color=\"#FF0000\">";
const string kEnd = "</font>";
const string kId1 = "[id:0312150405001][tsp:1700000000]";
const string kId2 = "[id:0312150405002][tsp:1700000000]";

class LineEngineTest : public ::testing::Test {
 protected:
  LineEngine::Hooks hooks() {
    LineEngine::Hooks h;
    h.isReadonly = [this] { return readonly; };
    h.warnReadonly = [this] { ++warnings; };
    h.playComplete = [this] { ++tones; };
    h.completeSort = [this] { return sort; };
    return h;
  }

  // The field shows `text` with the caret at `caret` and has been scanned.
  void show(const string& text, int caret, int extent = -1) {
    field.setValue(text, {caret, extent < 0 ? caret : extent});
    engine.dealContentTextChanged();
  }
  // The user's edit leaves `text` with the caret at `caret`.
  void edit(const string& text, int caret) {
    field.setValue(text, TextSelection::collapsed(caret));
    engine.onTextChanged();
  }
  static int chars(const string& s) { return TextEditingController::charCount(s); }

  test::ScopedTimeZone zone{"Asia/Shanghai"};
  test::MarkupTestEnv t{DateTime::local(2024, 3, 12, 15, 4, 5)};
  Lifetime lifetime;
  TextEditingController field;
  bool readonly = false;
  bool sort = false;
  int warnings = 0;
  int tones = 0;
  LineEngine engine{field, lifetime, hooks(), t.env};
};

struct EditCase {
  const char* name;
  string before;  // shown and scanned
  string after;   // what the field holds after the keystroke
  int caret;      // the field's caret after the keystroke
  string want;
  int wantCaret;
};

TEST_F(LineEngineTest, NormalisesEveryChangeAndPlacesTheCaret) {
  const string red = kRed + kId1;
  const string milk = "买牛奶 🥛";
  const EditCase cases[] = {
      {"Enter in a coloured line: the first part is closed, the second is plain", red + "abcd" + kEnd,
       red + "ab\ncd" + kEnd, chars(red) + 3, red + "ab" + kEnd + "\ncd", chars(red + "ab" + kEnd) + 1},
      {"Enter between Chinese and an emoji", red + milk + kEnd, red + "买牛奶 \n🥛" + kEnd, chars(red) + 5,
       red + "买牛奶 " + kEnd + "\n🥛", chars(red + "买牛奶 " + kEnd) + 1},
      {"Backspace on the hidden prefix: the line keeps its text and loses its markup",
       "x\n" + red + "abc" + kEnd, "x\nabc" + kEnd, 2, "x\nabc", 2},
      {"a second Backspace joins into the coloured line above, caret at the join",
       red + "ab" + kEnd + "\ncd", red + "ab" + kEnd + "cd", chars(red + "ab" + kEnd),
       red + "abcd" + kEnd, chars(red) + 2},
      {"joining an emoji line keeps whole characters", red + "🥛" + kEnd + "\ne\u0301t\u00e9",
       red + "🥛" + kEnd + "e\u0301t\u00e9", chars(red + "🥛" + kEnd), red + "🥛e\u0301t\u00e9" + kEnd,
       chars(red) + 1},
      {"deleting every visible character empties the line, caret at its start", "a\n" + red + "x" + kEnd,
       "a\n" + red + kEnd, 2 + chars(red), "a\n", 2},
      {"pasted CR LF and lone CR become one line end each", "", "a\r\nb\rc", 7, "a\nb\nc", 5},
      {"bracketed words typed into a line stay, caret where it was", "", "see [idea] and [tsp] here", 25,
       "see [idea] and [tsp] here", 25},
      {"a token typed into a coloured line stays text, quoted, caret after it", red + "ab" + kEnd,
       red + "ab[+]" + kEnd, chars(red) + 5, red + "ab[\u2060+]" + kEnd, chars(red) + 6},
      {"letters typed after a coloured line's closing tag stay its text, the tag left whole",
       red + "ab" + kEnd, red + "ab" + kEnd + "zz", chars(red) + 2 + chars(kEnd) + 2, red + "abzz" + kEnd,
       chars(red) + 4 + chars(kEnd)},
      {"a token typed after a coloured line's closing tag is quoted inside the line", red + "ab" + kEnd,
       red + "ab" + kEnd + "[+]", chars(red) + 2 + chars(kEnd) + 3, red + "ab[\u2060+]" + kEnd, chars(red) + 6},
      {"a token pasted into a line stays text, quoted, caret at its end", "x\nsee you",
       "x\nsee [id:1] you", 16, "x\nsee [\u2060id:1] you", 17},
      {"a paste that normalisation shortens below the caret clamps it", "x",
       "x[+]" + kId1 + "\n" + kId2 + "\n" + kId2, 60, "x\n\n", 3},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.before, 0);
    edit(c.after, c.caret);
    EXPECT_EQ(field.text(), c.want);
    EXPECT_EQ(field.selection(), TextSelection::collapsed(c.wantCaret));
    EXPECT_EQ(engine.textLines().size(), LineEngine::splitLines(c.want).size());
  }
}

// Markup typed character by character into a line is quoted as it completes, so it stays
// the text it shows; what is typed after it follows on in order, in plain and in coloured
// lines.
TEST_F(LineEngineTest, TypingOnAfterATokenKeepsTheOrder) {
  const string red = kRed + kId1;
  const struct {
    string start;  // the line before typing, caret at the end of its text
    string typed;
    string want;
  } cases[] = {
      {"", "call [+] mom today", "call [\u2060+] mom today"},
      {"", "ticket [id:4711] is done", "ticket [\u2060id:4711] is done"},
      {"x\n" + red + "go" + kEnd, " to [tsp:5]the 买 [delay:2024-03-01]shop",
       "x\n" + red + "go to [\u2060tsp:5]the 买 [\u2060delay:2024-03-01]shop" + kEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    show(c.start, chars(c.start) - (c.start.ends_with(kEnd) ? chars(kEnd) : 0));
    edit(c.start, field.selection().extentOffset);
    const char* p = c.typed.c_str();
    while (*p != '\0') {
      const char* next = g_utf8_next_char(p);
      const int caret = field.selection().extentOffset;
      string text = field.text();
      text.insert(TextEditingController::byteOffset(text, caret), p, static_cast<std::size_t>(next - p));
      edit(text, caret + 1);
      p = next;
    }
    EXPECT_EQ(field.text(), c.want);
  }
}

// Only the lines that differ from the last normal text are parsed again: the outcome must
// stay that of normalising the whole text, wherever the edit falls.
TEST_F(LineEngineTest, NormalisingTheChangedLinesEqualsNormalisingAll) {
  const string red = kRed + kId1;
  const string base = "one\n" + red + "two" + kEnd + "\n[+]" + kId2 + "three\n\nfive";
  const struct {
    const char* name;
    string after;
  } cases[] = {
      {"typing inside the coloured middle line", "one\n" + red + "tw买o" + kEnd + "\n[+]" + kId2 + "three\n\nfive"},
      {"Enter inside the coloured line", "one\n" + red + "t\nwo" + kEnd + "\n[+]" + kId2 + "three\n\nfive"},
      {"pasted CR LF lines in the middle", "one\n" + red + "two" + kEnd + "\na\r\nb\rc\n[+]" + kId2 + "three\n\nfive"},
      {"a markup line pasted between unchanged lines", "one\n" + red + kEnd + "\n" + red + "two" + kEnd +
                                                           "\n[+]" + kId2 + "three\n\nfive"},
      {"a line removed", "one\n[+]" + kId2 + "three\n\nfive"},
      {"a closing tag pasted as a last line", "one\n" + red + "two" + kEnd + "\n[+]" + kId2 + "three\n\nfive\n" + kEnd},
      {"everything cleared", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit(base, 0);
    ASSERT_EQ(field.text(), LineEngine::normalise(base, t.env));
    edit(c.after, 0);
    EXPECT_EQ(field.text(), LineEngine::normalise(c.after, t.env));
  }
}

// The scan keeps the lines around an edit and moves the offsets after it: after any run of
// edits it must equal a scan of the whole text, in characters.
TEST_F(LineEngineTest, TheLineScanAfterEachEditEqualsAFullScan) {
  const string milk = "买牛奶 🥛";
  const string texts[] = {
      "a\nb\nc",
      "a\n" + milk + "\nc",            // a wider middle line
      "a\n" + milk + "\nx\ny\nc",      // lines inserted after it
      "x\ny\nc",                       // the first two lines gone
      "x\ny\ny\ny\nc",                 // repeated lines: which copy changed is ambiguous
      "x\ny\nc",
      "e\u0301x\ny\nc",                // a combining mark in the first line
      "e\u0301x\ny\nc\n",              // an empty last line
      "",                              // everything cleared
      "\n\n" + milk,                   // from empty
      "\n" + milk,
      kRed + kId1 + milk + kEnd + "\n" + milk,
  };
  for (const string& text : texts) {
    SCOPED_TRACE(text);
    show(text, 0);
    const std::vector<string> lines = LineEngine::splitLines(text);
    std::vector<int> starts;
    int at = 0;
    for (const string& line : lines) {
      starts.push_back(at);
      at += chars(line) + 1;
    }
    EXPECT_EQ(engine.textLines(), lines);
    EXPECT_EQ(engine.textLinesIndex(), starts);
  }
}

TEST_F(LineEngineTest, TypingThatNeedsNoRepairOnlyRescans) {
  show("a", 1);
  int updates = 0;
  engine.signalUpdate().connect([&] { ++updates; });
  edit("a\n" + kRed + kId1 + "b" + kEnd, 3);
  EXPECT_EQ(field.text(), "a\n" + kRed + kId1 + "b" + kEnd);
  EXPECT_EQ(field.selection().start(), 3);
  EXPECT_EQ(engine.textLinesIndex(), (std::vector<int>{0, 2}));
  EXPECT_EQ(updates, 1);
}

TEST_F(LineEngineTest, SelectedLinesFollowTheSelection) {
  const string text = "one\ntwo\nthree\nfour";  // lines start at 0, 4, 8, 14
  struct Case {
    const char* name;
    int s, e;
    std::vector<int> want;
  } cases[] = {
      {"caret selects its line", 5, 5, {1}},
      {"caret at a line start", 8, 8, {2}},
      {"a selection ending at a line start leaves that line out", 1, 8, {0, 1}},
      {"a selection into a line takes it", 1, 9, {0, 1, 2}},
      {"no selection is the first line", -1, -1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(text, 0);
    field.setSelection({c.s, c.e});
    EXPECT_EQ(engine.selectedLines(), c.want);
  }
}

TEST_F(LineEngineTest, CompletingKeepsTheCaretOnTheSameCharacter) {
  show("买牛奶\n" + kId2 + "eggs", 4 + chars(kId2) + 2);  // caret between "g" and "g"
  engine.toggleSelectComplete();
  EXPECT_EQ(field.text(), "买牛奶\n[+]" + kId2 + "eggs");
  EXPECT_EQ(field.selection(), TextSelection::collapsed(4 + 3 + chars(kId2) + 2));
  EXPECT_EQ(tones, 1);

  engine.toggleSelectComplete();  // reopening plays nothing
  EXPECT_EQ(field.text(), "买牛奶\n" + kId2 + "eggs");
  EXPECT_EQ(tones, 1);
}

TEST_F(LineEngineTest, TogglesOnSeveralLinesAndWithoutSelection) {
  show("a\nb\nc", 0, 3);  // lines a and b
  engine.toggleSelectColor(0xFFFF0000u);
  const std::vector<string> lines = LineEngine::splitLines(field.text());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with(kRed) && lines[0].ends_with("a" + kEnd)) << lines[0];
  EXPECT_TRUE(lines[1].starts_with(kRed) && lines[1].ends_with("b" + kEnd)) << lines[1];
  EXPECT_EQ(lines[2], "c");
  EXPECT_NE(lines[0].substr(0, lines[0].find("[tsp")), lines[1].substr(0, lines[1].find("[tsp")))
      << "new lines get distinct ids";
  EXPECT_EQ(field.selection(), TextSelection::collapsed(0));

  // Removing the colour drops the font element, unless the line carries a cookie.
  show(kRed + kId1 + "a" + kEnd + "\n<font color=\"#FF0000\" cookie=\"7\">" + kId2 + "b" + kEnd, 0,
       chars(kRed + kId1 + "a" + kEnd) + 2);
  engine.toggleSelectColor(std::nullopt);
  EXPECT_EQ(field.text(), kId1 + "a\n<font cookie=\"7\">" + kId2 + "b" + kEnd);
  EXPECT_EQ(engine.getSelectLineColor(), std::nullopt);
}

TEST_F(LineEngineTest, ReadonlyRefusesTheToggles) {
  readonly = true;
  show("a\nb", 0);
  engine.toggleSelectComplete();
  engine.toggleSelectColor(0xFFFF0000u);
  engine.toggleComplete(1, true);
  EXPECT_EQ(field.text(), "a\nb");
  EXPECT_EQ(warnings, 3);
  EXPECT_EQ(tones, 0);
}

TEST_F(LineEngineTest, ToggleCompleteOfOneLineAndTheDelayedSort) {
  sort = true;
  const string first = kId1 + "first";
  show(first + "\nsecond\nthird", chars(first) + 9);  // caret in "third"
  engine.toggleComplete(7, true);                     // beyond the scan: ignored
  EXPECT_EQ(tones, 0);
  engine.toggleComplete(0, true);
  EXPECT_EQ(field.text(), "[+]" + first + "\nsecond\nthird");
  EXPECT_EQ(field.selection().start(), chars(first) + 12) << "a line before the caret moves it";
  EXPECT_EQ(tones, 1);

  ASSERT_TRUE(test::pumpUntil([&] { return !field.text().starts_with("[+]"); }));
  EXPECT_EQ(field.text(), "second\nthird\n[+]" + first);
  EXPECT_EQ(field.selection(), TextSelection::collapsed(8)) << "the caret keeps its place in third";
}

// The sort waits after a tick, and what is typed meanwhile must not be taken for something
// else when it comes: the caret keeps its line and its place there, a blank line being
// typed into stays, and an edit not normalised yet is read before lines move.
TEST_F(LineEngineTest, TheSortAfterATickKeepsWhatWasTypedMeanwhile) {
  const string quoted = MarkDown::quoteOutsideText("[+]");
  struct Case {
    const char* name;
    string ticked;    // shown after a toggle, scanned
    string typed;     // what the field holds when the sort comes
    TextSelection selection;
    bool normalised;  // the typed text went through the engine already
    string want;
    TextSelection wantSelection;
  };
  const Case cases[] = {
      {"Return at the end: the blank line stays the caret's, above the ticked line",
       "[+]Call the dentist\nBuy milk", "[+]Call the dentist\nBuy milk\n", TextSelection::collapsed(29), true,
       "Buy milk\n\n[+]Call the dentist", TextSelection::collapsed(9)},
      {"reopened, nothing to move: the blank line is kept", "a\nb", "a\nb\n", TextSelection::collapsed(4), true,
       "a\nb\n", TextSelection::collapsed(4)},
      {"in the middle of a line the caret stays there", "[+]a\nbcd", "[+]a\nbxcd", TextSelection::collapsed(7),
       true, "bxcd\n[+]a", TextSelection::collapsed(2)},
      {"a selection in one line stays whole", "[+]a\nbcd", "[+]a\nbcd", TextSelection{5, 7}, true, "bcd\n[+]a",
       TextSelection{0, 2}},
      {"a selection over lines pulled apart collapses at the caret", "x\n[+]a\nbcd", "x\n[+]a\nbcd",
       TextSelection{0, 9}, true, "x\nbcd\n[+]a", TextSelection::collapsed(4)},
      {"markup typed in front of a line's text, not normalised yet, stays text", "[+]a\nticket",
       "[+]a\n[+]ticket", TextSelection::collapsed(8), false, quoted + "ticket\n[+]a",
       TextSelection::collapsed(chars(quoted))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextEditingController text("x");
    std::vector<std::function<void()>> held;
    LineEngine::Hooks h;
    h.completeSort = [] { return true; };
    h.deferSort = [&](std::function<void()> sort) { held.push_back(std::move(sort)); };
    LineEngine sorting(text, lifetime, h, t.env);
    sorting.toggleComplete(0, true);
    ASSERT_EQ(held.size(), 1u);
    text.setValue(c.ticked, TextSelection::collapsed(0));
    sorting.dealContentTextChanged();
    text.setValue(c.typed, c.selection);
    if (c.normalised) sorting.onTextChanged();
    held.front()();
    EXPECT_EQ(text.text(), c.want);
    EXPECT_EQ(text.selection(), c.wantSelection);
  }
}

TEST_F(LineEngineTest, LineSectionsColoursAndGutterMarks) {
  const string red = kRed + kId1 + "红" + kEnd;
  const string delayed = "[delay:2024-03-20][+]" + kId2 + "later";
  show(red + "\n\n" + delayed, 1);
  const int second = chars(red) + 1;
  EXPECT_EQ(engine.findLastLineSection(field.text(), 0), (std::pair<int, int>{0, second}));
  EXPECT_EQ(engine.findLastLineSection(field.text(), second + 1),
            (std::pair<int, int>{second + 1, chars(field.text())}));
  EXPECT_EQ(engine.getSelectLineColor(), 0xFFFF0000u);

  EXPECT_EQ(engine.gutterMark(1), std::nullopt) << "an empty line has no marks";
  const auto mark = engine.gutterMark(2);
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->completed);
  EXPECT_EQ(mark->appendDate, "3-13");
  EXPECT_EQ(engine.gutterMark(3), std::nullopt);
}

TEST_F(LineEngineTest, BuildFormat) {
  const std::int64_t now = 1710227045;
  const string old = kId1 + "keep\n" + kId2 + "change";
  struct Case {
    const char* name;
    string text;
    std::optional<string> oldText;
    string want;
  } cases[] = {
      {"empty stays empty", "", old, ""},
      {"only blanks give the empty text", "  \n\t\n\u3000", old, ""},
      {"lines trimmed, blanks dropped, a trailing empty line kept as one line end",
       "  " + kId1 + "keep \n\n " + kId2 + "change\n", std::nullopt, kId1 + "keep\n" + kId2 + "change\n"},
      {"unchanged keeps its time, a changed text gets now", kId1 + "keep\n" + kId2 + "changed", old,
       kId1 + "keep\n[id:0312150405002][tsp:" + std::to_string(now) + "]changed"},
      {"a completed flag is a change", "[+]" + kId1 + "keep", old,
       "[+][id:0312150405001][tsp:" + std::to_string(now) + "]keep"},
      {"a new line gets an id and now", "fresh", old, "[id:0312150405123][tsp:" + std::to_string(now) + "]fresh"},
      {"an id met twice is replaced", kId1 + "keep\n" + kId1 + "keep", old,
       kId1 + "keep\n[id:0312150405123][tsp:" + std::to_string(now) + "]keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineEngine::buildFormat(c.text, c.oldText, t.env), c.want);
  }
}

// A day stored before lines had ids is opened on two devices; each stamps the lines at
// its opening, and one edits a line. Whichever device opened last and whichever side a
// merge takes first, the edit comes out once and the old line does not come back; lines
// typed anew on both devices are both kept.
TEST_F(LineEngineTest, AnOldLineEditedBeforeItHadAnIdMergesWithItsOldSelf) {
  const string old = "a\nb\nc";
  const auto at = [&](int minute) { t.clock->set(DateTime::local(2024, 3, 12, 15, minute, 5)); };
  const auto texts = [&](const string& merged) {
    std::vector<string> out;
    for (const string& line : LineEngine::splitLines(merged)) {
      MarkDown md(t.env);
      md.parse(line);
      out.push_back(md.text);
    }
    return out;
  };
  const struct {
    const char* name;
    int openA, saveA, openB;  // minutes of A's opening and save, B's opening
    string editA;             // A's text before saving (B leaves the lines as they were)
    string addB;              // a line B types, "" for none
    std::vector<string> want;
  } cases[] = {
      {"B opened before A saved", 1, 3, 2, "a\nb2\nc", "", {"a", "b2", "c"}},
      {"B opened after A saved", 1, 3, 4, "a\nb2\nc", "", {"a", "b2", "c"}},
      {"a line new on each side is no edit", 1, 3, 4, "a\nb\nc\nx", "y", {"a", "b", "c", "x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    at(c.openA);
    string a = LineEngine::buildFormat(old, std::nullopt, t.env);
    // A's edit, made on the stamped lines as the field holds them.
    std::vector<string> lines = LineEngine::splitLines(a);
    const std::vector<string> edited = LineEngine::splitLines(c.editA);
    for (std::size_t i = 0; i < edited.size(); ++i) {
      if (i >= lines.size()) {
        lines.push_back(edited[i]);
        continue;
      }
      MarkDown md(t.env);
      md.parse(lines[i], false);
      md.text = edited[i];
      lines[i] = md.make({.genId = false});
    }
    string typedA;
    for (const string& line : lines) typedA += (typedA.empty() ? "" : "\n") + line;
    at(c.saveA);
    a = LineEngine::buildFormat(typedA, old, t.env);
    at(c.openB);
    string b = LineEngine::buildFormat(old, std::nullopt, t.env);
    if (!c.addB.empty()) {
      at(c.openB + 1);
      b = LineEngine::buildFormat(b + "\n" + c.addB, old, t.env);
    }
    std::vector<string> want = c.want;
    std::sort(want.begin(), want.end());
    for (const auto& [first, second] : {std::pair{b, a}, std::pair{a, b}}) {
      std::vector<string> got = texts(MarkDown::mergeMultiLine(first, second, t.env));
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want) << "first:\n" << first << "\nsecond:\n" << second;
    }
  }
}

// The editors' merge on the engine alone: an open text of nothing takes the stored text
// with the caret at its start, and a selection from a line up to a new empty line above
// it keeps both ends where they were, though the empty line is put back into the merge.
TEST_F(LineEngineTest, MergeStoredKeepsBothEndsOfTheSelection) {
  const string milk = "[id:0312150405001][tsp:1700000000]Buy milk";
  const string note = "[id:0312150405003][tsp:1700000000]Offline note line";
  const string other = "[id:0312150405009][tsp:1705000000]From the other device";
  show("", 0);
  engine.mergeStored(milk, "");
  EXPECT_EQ(field.text(), milk);
  EXPECT_EQ(field.selection(), TextSelection::collapsed(0));

  const int noteWord = chars("[id:0312150405003][tsp:1700000000]Offline ");
  const int blank = chars(milk) + 1;
  show(milk + "\n\n" + note, blank + 1 + noteWord, blank);
  engine.mergeStored(other + "\n" + milk + "\n" + note, milk + "\n" + note);
  EXPECT_EQ(field.text(), other + "\n" + milk + "\n\n" + note);
  const int blankAfter = chars(other) + 1 + chars(milk) + 1;
  EXPECT_EQ(field.selection(), (TextSelection{blankAfter + 1 + noteWord, blankAfter}));
}

// The open text is formatted, which trims every line; a stored text whose lines carry
// blanks at an end (another writer's, an older version's) is compared trimmed alike, so
// its lines read as unchanged here: the other device's edit comes out once and its
// deletion stands.
TEST_F(LineEngineTest, MergeStoredComparesTheStoredTextTrimmedAsTheOpenOne) {
  const std::vector<string> ids = {"[id:0312150405011][tsp:1700000000]", "[id:0312150405012][tsp:1700000000]",
                                   "[id:0312150405013][tsp:1700000000]", "[id:0312150405014][tsp:1700000000]"};
  const std::vector<string> words = {"Buy milk", "Water plants", "Call Anna", "Pay rent"};
  const struct {
    const char* name;
    string lead, end;  // around each stored line
    string tail;       // after the stored text
  } cases[] = {
      {"a blank after each line", "", " ", ""},
      {"an ideographic space after each line", "", "\u3000", ""},
      {"a blank before each line", " ", "", ""},
      {"a tab at both ends", "\t", "\t", ""},
      {"a blank line at the end", "", "", "\n "},
      {"no blanks", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    string stored;
    for (std::size_t i = 0; i < words.size(); ++i) stored += (i == 0 ? "" : "\n") + c.lead + ids[i] + words[i] + c.end;
    stored += c.tail;
    show(LineEngine::buildFormat(stored, std::nullopt, t.env), 0);
    // The other device changed the second line and deleted the third.
    const string theirs =
        ids[0] + words[0] + "\n[id:0312150405012][tsp:1700000100]Water the plants\n" + ids[3] + words[3];
    engine.mergeStored(LineEngine::buildFormat(theirs, std::nullopt, t.env), stored);
    EXPECT_EQ(field.text(), theirs);
  }
}

TEST_F(LineEngineTest, CopyLeavesIdsBehind) {
  EXPECT_EQ(LineEngine::copyText(kRed + "[+]" + kId1 + "买牛奶 🥛" + kEnd + "\n" + kId2 + "b", t.env),
            kRed + "[+]买牛奶 🥛" + kEnd + "\nb");
}

}  // namespace
}  // namespace moravin
