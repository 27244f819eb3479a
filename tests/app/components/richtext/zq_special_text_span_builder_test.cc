/*
 * Checks that a text with line markup is cut into pieces that show only the words, yet still join
 * up into the exact source. Test lines are written by MarkDown::make and built into pieces, which
 * are read back in two ways: actualText() must equal the input and shown() what the reader sees.
 * Further checks look at the offset and style of single pieces. Some cases hold text that only
 * resembles markup and must stay visible.
 */
#include "components/richtext/zq_special_text_span_builder.h"

#include <gtest/gtest.h>

#include "res/theme/zq_colors.h"
#include "utils/markdown/mark_down.h"

namespace moravin {
namespace {

// The text the pieces stand for: hidden pieces give their markup back.
std::string actualText(const std::vector<SpanPiece>& pieces) {
  std::string out;
  for (const SpanPiece& p : pieces) out += p.hidden ? p.actual : p.text;
  return out;
}

// The text of hidden pieces is joined in as well, so a hidden piece that put anything on screen
// would fail the comparison.
std::string shown(const std::vector<SpanPiece>& pieces) {
  std::string out;
  for (const SpanPiece& p : pieces) out += p.text;
  return out;
}

// The id is set by hand and genId is off, so the tests do not depend on a newly made id.
std::string line(std::string text, bool completed, std::optional<std::uint32_t> color) {
  MarkDown md;
  md.text = std::move(text);
  md.completed = completed;
  md.color = color;
  md.id = "1214101010123";
  MarkDown::MakeOptions o;
  o.genId = false;
  return md.make(o);
}

class SpanBuilderTest : public ::testing::Test {
 protected:
  ZQSpecialTextSpanBuilder builder_;
  TextSpanStyle base_{0xFF112233u};
};

TEST_F(SpanBuilderTest, CompletedLineHidesItsCommandsAndIsStruckThrough) {
  const std::string done = line("buy milk", true, std::nullopt);
  // Guards the premise: if the markup did not start with the completed command, the checks below
  // would test something else.
  ASSERT_EQ(done.rfind("[+]", 0), 0u) << done;
  const std::string text = "first\n" + done + "\nlast";
  const auto pieces = builder_.build(text, base_);
  EXPECT_EQ(actualText(pieces), text);
  EXPECT_EQ(shown(pieces), "first\nbuy milk\nlast");
  const auto hidden = std::find_if(pieces.begin(), pieces.end(), [](const SpanPiece& p) { return p.hidden; });
  ASSERT_NE(hidden, pieces.end());
  // "first\n" takes positions 0 to 5, so the commands start at 6.
  EXPECT_EQ(hidden->offset, 6);  // the line's first position
  // "buy milk" is 8 bytes long, so cutting 8 off the end leaves just the commands, expected as one
  // piece.
  EXPECT_EQ(hidden->actual, done.substr(0, done.size() - 8));
  const auto visible = std::next(hidden);
  EXPECT_EQ(visible->text, "buy milk");
  EXPECT_EQ(visible->style.decoration, TextDecoration::lineThrough);
  // A completed line with no colour of its own takes the theme's colour, not the one in base_.
  EXPECT_EQ(visible->style.color, ZQColors::getColor("disable").value());
}

TEST_F(SpanBuilderTest, ColouredLineHidesTagAndEnd) {
  const std::string coloured = line("red words", false, 0xFFFF0000u);
  ASSERT_EQ(coloured.rfind("<font", 0), 0u) << coloured;
  const std::string doneRed = line("old", true, 0xFF00FF00u);
  const std::string text = "ab\n" + coloured + "\n" + doneRed;  // the last line without an end
  const auto pieces = builder_.build(text, base_);
  EXPECT_EQ(actualText(pieces), text);
  EXPECT_EQ(shown(pieces), "ab\nred words\nold");
  std::vector<SpanPiece> hidden;
  for (const auto& p : pieces) {
    if (p.hidden) hidden.push_back(p);
  }
  ASSERT_EQ(hidden.size(), 4u);
  EXPECT_EQ(hidden[0].offset, 3);
  EXPECT_EQ(hidden[1].actual, "</font>");
  // The closing tag comes after "ab\n" (3), the opening tag and the 9 characters of "red words".
  // Hidden characters count towards offsets.
  EXPECT_EQ(hidden[1].offset, 3 + static_cast<int>(hidden[0].actual.size()) + 9);
  for (const auto& p : pieces) {
    if (p.text == "red words") EXPECT_EQ(p.style.color, 0xFFFF0000u);
    if (p.text == "old") {
      // Only the alpha differs, 0xFF against 0x80; the strike line keeps the full colour.
      EXPECT_EQ(p.style.color, 0x8000FF00u);  // its colour at half opacity
      EXPECT_EQ(p.style.decorationColor, 0xFF00FF00u);
    }
  }
  EXPECT_NE(pieces.back().text, "\n");  // no line end added to the display
}

TEST_F(SpanBuilderTest, PlainCases) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"bracketed word mid-line", "see [note] here\nnext", "see [note] here\nnext"},
      {"lone bracket at the end", "open [", "open ["},
      {"lone font flag at the end", "x <font", "x <font"},
      {"empty", "", ""},
      {"cjk", "日本[語]\n", "日本[語]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = builder_.build(c.text, base_);
    EXPECT_EQ(shown(pieces), c.shown);
    EXPECT_EQ(actualText(pieces), c.text);
    // A hidden piece with no markup behind it is tolerated, because it takes no typed character
    // off the screen.
    for (const auto& p : pieces) EXPECT_FALSE(p.hidden && !p.actual.empty()) << p.actual;
  }
}

TEST_F(SpanBuilderTest, MarkupWrittenOtherwiseHidesNothing) {
  // Commands in another order than the markup writes them, and a font line with stray
  // markup: shown as typed, never a typed character hidden.
  const std::string reordered = "[id:1214101010123][+]task";
  const std::string coloured = line("red", false, 0xFFFF0000u);
  // Cuts the 7 characters of "</font>", adds a nested tag after the word and closes the line
  // again.
  const std::string stray = coloured.substr(0, coloured.size() - 7) + "<b>x</b></font>";
  for (const std::string& text : {reordered, stray}) {
    SCOPED_TRACE(text);
    const auto pieces = builder_.build(text + "\n", base_);
    EXPECT_EQ(actualText(pieces), text + "\n");
    for (const auto& p : pieces) EXPECT_FALSE(p.hidden) << p.actual;
  }
}

// A separate suite name, because googletest does not allow TEST and TEST_F in one suite;
// buildOutside is static and needs no fixture.
TEST(SpanBuilderOutside, VisibleLinesWithoutDelayDates) {
  MarkDown md;
  md.text = "moved";
  md.delay = "2026-12-01";
  MarkDown::MakeOptions o;
  o.genId = false;
  const std::string delayed = md.make(o);
  const TextSpan span = ZQSpecialTextSpanBuilder::buildOutside(delayed + "\n" + line("done", true, std::nullopt) + "\n",
                                                               TextSpanStyle{});
  EXPECT_EQ(span.text, "moved\ndone\n");  // a final line end gives a final empty line
  EXPECT_EQ(ZQSpecialTextSpanBuilder::buildOutside("", {}).text, "");
}

}  // namespace
}  // namespace moravin
