/*
 * Pins down how a line of bracketed commands, text and an optional font element is read into a
 * model and written back. Tables map lines to expected fields for parse, and models to expected
 * lines for make. Further tests chain the two to show that stored lines, typed text and quoted
 * outside text survive the round trip. The zoned tests share a fixture that sets the time zone and
 * clock, so ids, timestamps and dates are predictable. The final test replaces the installed
 * environment and has to put the defaults back.
 */
#include "utils/markdown/mark_down.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_time_zone.h"
#include "tests/app/utils/markdown/markup_test_env.h"

namespace moravin {
namespace {

using std::nullopt;
using std::optional;
using std::string;

// Expected fields of a reading; unnamed fields keep their defaults.
struct Fields {
  string text;
  bool completed = false;
  // Empty means that no colour was read, which is not the same as a colour of 0.
  optional<std::uint32_t> color;
  std::int64_t cookie = 0;
  optional<string> delay;
  optional<string> id;
  // Zero stands for no timestamp: make does not write it, and a number too large to store also
  // reads as 0.
  std::int64_t tsp = 0;
  optional<string> iid;
  optional<string> aid;
};

// Compares all fields, also those a row does not name, so a command that sets something unexpected
// fails the row.
void expectFields(const MarkDown& m, const Fields& f) {
  EXPECT_EQ(m.text, f.text);
  EXPECT_EQ(m.completed, f.completed);
  EXPECT_EQ(m.color, f.color);
  EXPECT_EQ(m.cookie, f.cookie);
  EXPECT_EQ(m.delay, f.delay);
  EXPECT_EQ(m.id, f.id);
  EXPECT_EQ(m.tsp, f.tsp);
  EXPECT_EQ(m.iid, f.iid);
  EXPECT_EQ(m.aid, f.aid);
}

// Every table runs in a zone with daylight saving and in one without; the clock reads
// 2024-03-12 15:04:05 local time in each.
class MarkDownZoned : public ::testing::TestWithParam<const char*> {
 protected:
  // Members are built in the order of declaration. The zone has to come first, because the two
  // below turn a local time into a point in time.
  test::ScopedTimeZone zone_{GetParam()};
  test::MarkupTestEnv t_{DateTime::local(2024, 3, 12, 15, 4, 5)};
  // Whole seconds, the unit of the tsp command. The same local time gives a different number in
  // each zone.
  const std::int64_t now_ = DateTime::local(2024, 3, 12, 15, 4, 5).microsecondsSinceEpoch() / 1'000'000;
};

// Commands count only at the start of the line or of the font element's text. A leading blank or
// an unknown bracketed word ends the scan. Known markup further on is stripped without being read:
// buy [+] milk keeps both blanks and is not completed. A line holding only commands leaves every
// field at its default, even the tick.
TEST_P(MarkDownZoned, ParseTable) {
  struct Case {
    const char* name;
    const char* line;
    Fields expected;
    bool appendDelay = true;
  };
  // The suffix is the date seven days before the delay date, without leading zeros: 2024-03-12
  // gives (3-5) and 2024-01-03 gives (12-27). The step must go by calendar days. In Berlin the
  // clocks change on 31 March 2024, so taking 168 hours from midnight on 3 April would end at
  // 23:00 on 26 March, while the row expects (3-27). The suffix is not added twice, unless it is
  // the whole text.
  const Case kCases[] = {
      {"empty line", "", {}},
      {"commands only: completed", "[+]", {}},
      {"commands only: id and timestamp", "[id:0312150405123][tsp:1710000000]", {}},
      {"plain text", "buy milk", {.text = "buy milk"}},
      {"completed", "[+]buy milk", {.text = "buy milk", .completed = true}},
      {"blank before the commands", " [+]buy milk", {.text = " buy milk"}},
      {"unknown command stops the scan", "[+][note]buy milk", {.text = "[note]buy milk", .completed = true}},
      {"bracketed words that look like commands", "see [idea] and [tsp]", {.text = "see [idea] and [tsp]"}},
      {"brackets and angles that are no markup stay", "a [x] < b [note] c>", {.text = "a [x] < b [note] c>"}},
      {"stray markup inside the text", "buy [+] milk</font>", {.text = "buy  milk"}},
      {"stray markup joined by a removal goes too", "a<fo</font>nt color=x>b", {.text = "ab"}},
      {"bracket never closed", "[+][abc", {.text = "[abc", .completed = true}},
      {"lone closing bracket", "[+]]", {}},
      {"closing bracket then text", "[+]]x", {.text = "]x", .completed = true}},
      {"id takes 13 digits", "[id:03121504051239]x", {.text = "x", .id = "0312150405123"}},
      {"short id ignored", "[id:12345]x", {.text = "x"}},
      {"timestamp with letters ignored", "[tsp:12a]x", {.text = "x"}},
      {"timestamp too large reads 0", "[tsp:99999999999999999999]x", {.text = "x"}},
      {"timestamp", "[tsp:1710000000]x", {.text = "x", .tsp = 1710000000}},
      {"iid keeps its colons", "[iid:ABC:DEF:1]x", {.text = "x", .iid = "ABC:DEF:1"}},
      {"aid with two colons ignored", "[aid:1:2]x", {.text = "x"}},
      {"aid", "[aid:42]x", {.text = "x", .aid = "42"}},
      {"later command overrides", "[aid:1][aid:2]x", {.text = "x", .aid = "2"}},
      {"all commands in order",
       "[delay:2024-03-12][+][id:0305090000001][tsp:1709600000][iid:E-1][aid:7]report",
       {.text = "report(3-5)", .completed = true, .delay = "2024-03-12", .id = "0305090000001", .tsp = 1709600000,
        .iid = "E-1", .aid = "7"}},
      {"delay suffix", "[delay:2024-03-12]task", {.text = "task(3-5)", .delay = "2024-03-12"}},
      {"delay suffix not added twice", "[delay:2024-03-12]task(3-5)", {.text = "task(3-5)", .delay = "2024-03-12"}},
      {"text equal to the suffix gets it again", "[delay:2024-03-12](3-5)",
       {.text = "(3-5)(3-5)", .delay = "2024-03-12"}},
      {"delay without suffix", "[delay:2024-03-12]task", {.text = "task", .delay = "2024-03-12"}, false},
      {"delay across the year", "[delay:2024-01-03]x", {.text = "x(12-27)", .delay = "2024-01-03"}},
      {"delay across a spring change", "[delay:2024-04-03]x", {.text = "x(3-27)", .delay = "2024-04-03"}},
      {"delay across an autumn change", "[delay:2024-11-05]x", {.text = "x(10-29)", .delay = "2024-11-05"}},
      {"delay value with a tail", "[delay:2024-03-12T10]x", {.text = "x(3-5)", .delay = "2024-03-12"}},
      {"malformed delay ignored", "[delay:24-3-12]x", {.text = "x"}},
      {"coloured", "<font color=\"#FF0000\">[+]red</font>",
       {.text = "red", .completed = true, .color = 0xFFFF0000u}},
      {"colour and cookie", "<font color=\"#00ff00\" cookie=\"42\">green</font>",
       {.text = "green", .color = 0xFF00FF00u, .cookie = 42}},
      {"cookie only", "<font cookie=\"-7\">c</font>", {.text = "c", .cookie = -7}},
      {"coloured text with > & and quotes", "<font color=\"#0000FF\">a > b & \"c\"</font>",
       {.text = "a > b & \"c\"", .color = 0xFF0000FFu}},
      {"entities decoded", "<font color=\"#0000FF\">&lt;b&gt; &amp;&#x4E2D; &bogus; &amp</font>",
       {.text = "<b> &\xE4\xB8\xAD &bogus; &amp", .color = 0xFF0000FFu}},
      {"coloured text with < keeps everything",
       "<font color=\"#FF0000\">[+][id:0312150405123][tsp:1710227045]a < b</font>",
       {.text = "a < b", .completed = true, .color = 0xFFFF0000u, .id = "0312150405123", .tsp = 1710227045}},
      {"coloured text with an unclosed tag", "<font color=\"#FF0000\">x <b> y</font>",
       {.text = "x <b> y", .color = 0xFFFF0000u}},
      {"well-formed child markup", "<font color=\"#FF0000\"><b>bold</b><!-- c --><![CDATA[<raw>]]></font>",
       {.text = "bold<raw>", .color = 0xFFFF0000u}},
      {"nested font tags repaired", "<font color=\"#FF0000\">a<font color=\"#00FF00\">b</font>c</font>",
       {.text = "abc", .color = 0xFFFF0000u}},
      {"no end tag", "<font color=\"#FF0000\">red", {.text = "red", .color = 0xFFFF0000u}},
      {"cookie not an integer keeps the colour", "<font color=\"#FF0000\" cookie=\"x\">[+]red</font>",
       {.text = "red", .color = 0xFFFF0000u}},
      {"unreadable start tag: markup stripped, nothing read", "<font color=#FF0000>[+]red</font>", {.text = "red"}},
      {"another element name", "<fonts>x</fonts>", {.text = "<fonts>x</fonts>"}},
      {"character reference to a line break stays", "<font color=\"#FF0000\">a&#10;b</font>",
       {.text = "a&#10;b", .color = 0xFFFF0000u}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new model for each row, so no field can carry over from the row before.
    MarkDown m(t_.env);
    m.parse(c.line, c.appendDelay);
    expectFields(m, c.expected);
  }
}

TEST_P(MarkDownZoned, ParseFailuresLeaveADebugLine) {
  MarkDown bad(t_.env);
  bad.parse("<font color=\"#FF0000\" cookie=\"x\">[+]red</font>");
  MarkDown tag(t_.env);
  tag.parse("<font color=#FF0000>red</font>");
  MarkDown fine(t_.env);
  fine.parse("<font color=\"#FF0000\">a < b & c</font>");
  // The first line loses only its cookie and the second has an unreadable start tag; each logs
  // once. A bare less-than sign or ampersand, as in the third, is no failure and logs nothing.
  ASSERT_EQ(t_.log.size(), 2u);
  EXPECT_TRUE(t_.log[0].starts_with("MarkDown parse failed: ")) << t_.log[0];
  EXPECT_TRUE(t_.log[1].starts_with("MarkDown parse failed: ")) << t_.log[1];
}

TEST_P(MarkDownZoned, MakeWritesCommandsInOrder) {
  struct Case {
    const char* name;
    Fields model;
    const char* expected;
    // Ids are off, so a row's expected line holds only what its model names. The copy row replaces
    // these options and leaves genId at its default, which is on, and still no id may be written.
    MarkDown::MakeOptions options{.genId = false};
  };
  // Empty text gives an empty line even when a tick, colour and id are set. The date suffix is
  // derived from the delay, so it is cut off here and parse adds it again: task(3-5) is stored as
  // task. An alpha byte has no place in the six colour digits. Escaping is used only where raw
  // text would read back as something else, so a bare ampersand stays as typed.
  const Case kCases[] = {
      {"empty text writes nothing", {.completed = true, .color = 0xFFFF0000u, .id = "0312150405123"}, ""},
      {"plain", {.text = "x"}, "x"},
      {"all commands", {.text = "x", .completed = true, .delay = "2024-03-12", .id = "0305090000001",
                         .tsp = 1709600000, .iid = "A:B", .aid = "9"},
       "[delay:2024-03-12][+][id:0305090000001][tsp:1709600000][iid:A:B][aid:9]x"},
      {"suffix cut off", {.text = "task(3-5)", .delay = "2024-03-12"}, "[delay:2024-03-12]task"},
      {"zero timestamp not written", {.text = "x", .id = "0305090000001"}, "[id:0305090000001]x"},
      {"copy keeps only delay and tick",
       {.text = "x", .completed = true, .delay = "2024-03-12", .id = "0305090000001", .tsp = 5, .iid = "I",
        .aid = "A"},
       "[delay:2024-03-12][+]x", MarkDown::MakeOptions{.isCopy = true}},
      {"colour in six upper-case digits", {.text = "x", .color = 0xFF1a2b3cu}, "<font color=\"#1A2B3C\">x</font>"},
      {"colour alpha is not written", {.text = "x", .color = 0x80112233u}, "<font color=\"#112233\">x</font>"},
      {"cookie only", {.text = "x", .cookie = 42}, "<font cookie=\"42\">x</font>"},
      {"colour and cookie", {.text = "x", .completed = true, .color = 0xFFFF0000u, .cookie = -3},
       "<font color=\"#FF0000\" cookie=\"-3\">[+]x</font>"},
      {"coloured text stored as typed", {.text = "a < b & \"c\" > d", .color = 0xFFFF0000u},
       "<font color=\"#FF0000\">a < b & \"c\" > d</font>"},
      // Written raw these would read back differently, so they are written escaped.
      {"typed entity", {.text = "a &lt; b", .color = 0xFFFF0000u}, "<font color=\"#FF0000\">a &amp;lt; b</font>"},
      {"typed tag", {.text = "<b>x</b>", .color = 0xFFFF0000u},
       "<font color=\"#FF0000\">&lt;b&gt;x&lt;/b&gt;</font>"},
      {"typed stray start tag", {.text = "a <font b", .color = 0xFFFF0000u},
       "<font color=\"#FF0000\">a &lt;font b</font>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MarkDown m(t_.env);
    m.text = c.model.text;
    m.completed = c.model.completed;
    m.color = c.model.color;
    m.cookie = c.model.cookie;
    m.delay = c.model.delay;
    m.id = c.model.id;
    m.tsp = c.model.tsp;
    m.iid = c.model.iid;
    m.aid = c.model.aid;
    const string written = m.make(c.options);
    EXPECT_EQ(written, c.expected);
    // A copy drops the id and other fields on purpose of its option, and an empty line holds
    // nothing to compare, so neither is read back.
    if (!c.options.isCopy && !written.empty()) {
      MarkDown back(t_.env);
      // Reading without the suffix makes the texts comparable, as make has already cut it from
      // m.text: both hold task, not task(3-5).
      back.parse(written, false);
      EXPECT_EQ(back.text, m.text);
      // Only the presence is compared, because a colour such as 0x80112233 comes back opaque.
      EXPECT_EQ(back.color.has_value(), m.color.has_value());
      EXPECT_EQ(back.completed, m.completed);
    }
  }
}

TEST_P(MarkDownZoned, ParseThenMakeKeepsStoredLines) {
  // The lines are already in the form make writes, with commands in its order and upper-case
  // colour digits, so the result must match byte for byte. The first one gains (3-5) on reading
  // and loses it again on writing.
  for (const char* line : {"[delay:2024-03-12]task", "[delay:2024-03-12][+][id:0305090000001][tsp:1709600000]x",
                           "<font color=\"#FF0000\">[+][id:0312150405123][tsp:1710227045]a < b & c</font>",
                           "<font color=\"#00AA11\" cookie=\"9\">[iid:ABC:DEF:1]\"q\" > p</font>", "[aid:77]imported",
                           "\xE4\xBC\x9A\xE8\xAE\xAE [room] 3"}) {
    SCOPED_TRACE(line);
    MarkDown m(t_.env);
    m.parse(line);
    EXPECT_EQ(m.make({.genId = false}), line);
  }
}

TEST_P(MarkDownZoned, NewIdsAndTimestamps) {
  t_.digits = {7};
  MarkDown m(t_.env);
  m.parse("buy milk");
  // The id is month, day, hour, minute and second, two digits each, and then the drawn number
  // padded to three: 0312150405 and 7 give 0312150405007.
  EXPECT_EQ(m.make(), "[id:0312150405007][tsp:" + std::to_string(now_) + "]buy milk");
  // make stores what it generated in the model too, so a caller can go on using the same id
  // without parsing the line again.
  EXPECT_EQ(m.id, "0312150405007");
  EXPECT_EQ(m.tsp, now_);

  // An id or timestamp already present stays.
  MarkDown kept(t_.env);
  kept.parse("[tsp:5]x");
  // Id and timestamp are filled in separately: the line receives an id although its timestamp is
  // kept.
  EXPECT_EQ(kept.make(), "[id:0312150405123][tsp:5]x");

  // Cloud switch off: only what is there is written.
  t_.autoId = false;
  MarkDown off(t_.env);
  off.parse("[tsp:5]x");
  EXPECT_EQ(off.make(), "[tsp:5]x");
  EXPECT_FALSE(off.id.has_value());
  MarkDown none(t_.env);
  none.parse("x");
  EXPECT_EQ(none.make(), "x");

  // The switch is still off at this point, so asking for a timestamp directly does not depend on
  // it.
  EXPECT_EQ(MarkDown::makeTimestamp(t_.env), now_);
}

TEST_P(MarkDownZoned, NewIdsAreUniqueWithinAText) {
  // A random source stuck on one number still yields distinct ids, and past 1000 new
  // lines in one second the ids move on to the next second.
  t_.env.randomDigits = [] { return 500; };
  LineIdScope ids;
  ids.add("0312150405500");
  MarkDown first(t_.env);
  first.parse("x");
  // make enters the id it draws into this scope, which is how later lines in the same text avoid
  // it.
  first.make({.ids = &ids});
  EXPECT_NE(first.id, "0312150405500");
  for (int i = 0; i < 1000; ++i) {
    MarkDown m(t_.env);
    m.parse("line");
    m.make({.ids = &ids});
  }
  // One id added by hand, one from the first line and 1000 from the loop. The second 05 has room
  // for 1000 numbers, 000 to 999, so it is full after 998 rounds; the last two ids of the loop
  // already belong to 06, as does the next one.
  EXPECT_EQ(ids.size(), 1002u);
  MarkDown later(t_.env);
  later.parse("x");
  later.make({.ids = &ids});
  EXPECT_TRUE(later.id->starts_with("0312150406")) << *later.id;
}

TEST_P(MarkDownZoned, AppendDateAndFontStart) {
  MarkDown m(t_.env);
  EXPECT_EQ(m.getAppendDate(), "");
  m.parse("[delay:2024-03-01]x");
  // 2024 is a leap year, so seven days before 1 March is 23 February; with a February of 28 days
  // it would be the 22nd.
  EXPECT_EQ(m.getAppendDate(), "2-23");

  MarkDown coloured(t_.env);
  coloured.parse("<font color=\"#FF0000\" cookie=\"4\">[+][id:0312150405123][tsp:1710227045]a < b</font>");
  // The start is everything stored ahead of the visible text: the font tag with its attributes,
  // then the commands.
  EXPECT_EQ(coloured.getFontStart(), "<font color=\"#FF0000\" cookie=\"4\">[+][id:0312150405123][tsp:1710227045]");
  MarkDown commands(t_.env);
  commands.parse("[delay:2024-03-12][+]x");
  EXPECT_EQ(commands.getFontStart(), "[delay:2024-03-12][+]");
  EXPECT_EQ(commands.text, "x");  // the suffix is cut by the write
  MarkDown plain(t_.env);
  plain.parse("plain");
  EXPECT_EQ(plain.getFontStart(), "");
  MarkDown empty(t_.env);
  // A model that was never parsed has no text, so its written line is empty and there is no start
  // to return.
  EXPECT_EQ(empty.getFontStart(), "");
  MarkDown colourOnly(t_.env);
  colourOnly.parse("<font color=\"#00FF00\">x</font>");
  EXPECT_EQ(colourOnly.getFontStart(), "<font color=\"#00FF00\">");
  // A typed text that begins like a start tag: its start is read off the written line.
  MarkDown typedTag(t_.env);
  typedTag.text = "<font>x";
  // No colour or cookie is set on this model, so the tag returned can only be the typed one.
  EXPECT_EQ(typedTag.getFontStart(), "<font>");
}

TEST_P(MarkDownZoned, TranslateXmlUndoesEntitiesInFontLinesOnly) {
  // The third row shows why some lines stay as they are. Its text is an escaped ampersand followed
  // by lt and a semicolon. Undoing that once leaves an entity, which parse would then decode to a
  // less-than sign, and the user's text would have changed.
  const std::pair<const char*, const char*> kCases[] = {
      {"<font color=\"#FF0000\">a &amp; b &quot;&gt;&nbsp;</font>", "<font color=\"#FF0000\">a & b \"> </font>"},
      {"a &amp; b", "a &amp; b"},  // not a font line
      // Unescaped these would read as another text: they stay as they are.
      {"<font color=\"#FF0000\">a &amp;lt; b</font>", "<font color=\"#FF0000\">a &amp;lt; b</font>"},
      {"<font color=\"#FF0000\">&lt;b&gt;x&lt;/b&gt;</font>", "<font color=\"#FF0000\">&lt;b&gt;x&lt;/b&gt;</font>"},
      {"<font color=\"#FF0000\">&amp;nbsp;</font>", "<font color=\"#FF0000\">&amp;nbsp;</font>"},
  };
  for (const auto& [stored, translated] : kCases) EXPECT_EQ(MarkDown::translateXml(stored), translated) << stored;
}

// What is typed into a coloured line comes back the same after save and reopen: the
// editors run translateXml over the stored text before they parse it.
TEST_P(MarkDownZoned, TypedTextSurvivesWriteTranslateAndParse) {
  const char* kTyped[] = {"<b>x</b>",  "a &lt; b", "a & b", "x < y > z",     "\"quoted\"", "&amp;",
                          "a <font b", "&nbsp;",   "&#60;", "<![CDATA[c]]>", "plain"};
  for (const char* typed : kTyped) {
    SCOPED_TRACE(typed);
    MarkDown line(t_.env);
    line.text = typed;
    line.color = 0xFFFF0000u;
    const std::string stored = line.make(MarkDown::MakeOptions{.genId = false});
    MarkDown reopened(t_.env);
    // Both calls can decode entities, so a typed entity would be lost if each took a layer off it.
    // The texts therefore include entities, a numeric reference and CDATA, which have to come back
    // as plain characters.
    reopened.parse(MarkDown::translateXml(stored));
    EXPECT_EQ(reopened.text, typed) << stored;
    EXPECT_EQ(reopened.color, 0xFFFF0000u);
    // A second save and reopen changes nothing.
    EXPECT_EQ(MarkDown::translateXml(MarkDown::translateXml(stored)), MarkDown::translateXml(stored));
  }
}

// Bracketed words and angle-bracket words that only look like markup are the user's text:
// typed into a plain or a ticked, coloured line they are stored and read back as typed.
TEST_P(MarkDownZoned, TypedTextThatLooksLikeMarkupSurvives) {
  // A command needs its exact form: [+] without blanks, or a known name followed by a colon. So
  // [id] has no colon, [ids:1] has a longer name, and fontconfig is not the element name font. All
  // of them are text.
  const char* kTyped[] = {
      "see [idea] and [tsp] here",  // the words that vanished
      "[idea] first",
      "[tsp]",
      "[aid] [iid] [delay] [id] [identity]",
      "[+ ] and [ +] and [++]",
      "x[]y [] [",
      "[note] [todo]",
      "use <fontconfig> here",
      "<fonts> are nice",
      "a </fonts> b",
      "[ids:1] [tspx:2]",
  };
  for (const char* typed : kTyped) {
    // The second pass puts real commands directly in front of the text and a font element around
    // it, so [tsp] has to stay text even right behind a real tsp command.
    for (const bool dressed : {false, true}) {
      SCOPED_TRACE(std::string(typed) + (dressed ? " (ticked, red, with id)" : " (plain)"));
      MarkDown line(t_.env);
      line.text = typed;
      if (dressed) {
        line.completed = true;
        line.color = 0xFFFF0000u;
        line.id = "0312150405123";
        line.tsp = 1710227045;
      }
      const std::string stored = line.make(MarkDown::MakeOptions{.genId = false});
      MarkDown reopened(t_.env);
      reopened.parse(MarkDown::translateXml(stored), /*appendDelay=*/false);
      EXPECT_EQ(reopened.text, typed) << stored;
      EXPECT_EQ(reopened.completed, dressed);
      // In the plain pass no id may appear, which would happen if a bracketed word were taken for
      // the command.
      EXPECT_EQ(reopened.id, dressed ? std::optional<std::string>("0312150405123") : std::nullopt);
    }
  }
}

// Outside text quoted before it becomes a line reads back as it shows: its markup-like
// pieces are no markup of the line (no colour, tick or hidden id), and nothing is lost.
TEST_P(MarkDownZoned, QuotedOutsideTextReadsBackAsItShows) {
  // The word joiner, a character without width. Taking it out again must give the title, which
  // shows that quoting adds nothing else.
  const std::string kJoiner = "\u2060";
  const auto visible = [&](std::string text) {
    // Erases three bytes at a time, the length of U+2060 in UTF-8. The search goes on from the
    // cut, where the next joiner may now stand.
    for (std::size_t at = text.find(kJoiner); at != std::string::npos; at = text.find(kJoiner)) text.erase(at, 3);
    return text;
  };
  // The single closing bracket matters because of its place: right behind a command it would be
  // dropped, as the parse table shows for [+]], which reads as empty text.
  const char* kTitles[] = {
      "<font color=\"#FF0000\">[+]fake</font> [aid:zzz]",
      "[+]done already",
      "[id:0312150405123][tsp:1]x",
      "]",
      "[iid:A:B] review </font>",
      "Team [sync] at <b>noon</b>",
  };
  for (const char* title : kTitles) {
    SCOPED_TRACE(title);
    const std::string quoted = MarkDown::quoteOutsideText(title);
    EXPECT_EQ(visible(quoted), title);
    MarkDown line(t_.env);
    line.text = quoted;
    // Puts one real command in front of the title. The first title contains an aid of its own, and
    // h1 must still be the one read.
    line.aid = "h1";
    const std::string stored = line.make(MarkDown::MakeOptions{.genId = false});
    MarkDown read(t_.env);
    read.parse(stored);
    // Compared with the quoted form, not the title: the joiners are part of the stored text and
    // remain in it.
    EXPECT_EQ(read.text, quoted) << stored;
    EXPECT_FALSE(read.completed);
    EXPECT_EQ(read.color, std::nullopt);
    EXPECT_EQ(read.id, std::nullopt);
    EXPECT_EQ(read.aid, "h1");
  }
  // Without a colon [idea] cannot be a command, so the title comes back unchanged, with no joiner
  // added.
  EXPECT_EQ(MarkDown::quoteOutsideText("Plain [idea] title"), "Plain [idea] title");
}

INSTANTIATE_TEST_SUITE_P(Zones, MarkDownZoned, ::testing::Values("Europe/Berlin", "Asia/Shanghai"));

TEST(MarkDownEnv, DefaultColourTexts) {
  // Six digits get the alpha FF, with either prefix, while eight digits bring their own alpha in
  // the first two. Text that is not a number gives opaque black.
  EXPECT_EQ(MarkDownEnv::defaultString2Color("#FF0000"), 0xFFFF0000u);
  EXPECT_EQ(MarkDownEnv::defaultString2Color("0x00FF00"), 0xFF00FF00u);
  EXPECT_EQ(MarkDownEnv::defaultString2Color(""), 0x00000000u);
  EXPECT_EQ(MarkDownEnv::defaultString2Color("zz"), 0xFF000000u);
  EXPECT_EQ(MarkDownEnv::defaultString2Color("#80112233"), 0x80112233u);
  // The way back drops both the alpha byte and the hash sign. Each part keeps two digits, so 0x0a
  // becomes 0A and the result is always six long here.
  EXPECT_EQ(MarkDownEnv::defaultColor2String(0x80112233u), "112233");
  EXPECT_EQ(MarkDownEnv::defaultColor2String(0xFF0a0b0cu), "0A0B0C");
}

TEST(MarkDownEnv, InstallKeepsDefaultsForMissingParts) {
  const FixedClock clock(DateTime::local(2024, 3, 12, 15, 4, 5));
  MarkDownEnv custom;
  // The environment holds just the address, so the clock has to live until the defaults are
  // installed again below.
  custom.clock = &clock;
  custom.randomDigits = nullptr;
  custom.autoIdEnabled = [] { return false; };
  MarkDownEnv::install(custom);
  // Built without an environment argument, so it uses the installed one.
  MarkDown m;
  m.parse("x");
  EXPECT_EQ(m.make(), "x");  // the installed switch is used
  // Has to run before the test ends. Otherwise later tests in the same process would find ids
  // switched off and a pointer to a clock that no longer exists.
  MarkDownEnv::install(MarkDownEnv{});
  MarkDown restored;
  restored.parse("x");
  // Only the prefix is compared, since the fixed clock is no longer installed and the digits of
  // the id are not known.
  EXPECT_TRUE(restored.make().starts_with("[id:"));
}

}  // namespace
}  // namespace moravin
