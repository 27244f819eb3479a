// Sizing a card's body without shaping it must give exactly what laying it out gives, and
// must give nothing whenever a line might wrap or be shaped wider than its characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/home/views/zidevivira/grid_text_layout.h"
#include "modules/note/views/note_body_measure.h"

namespace moravin::test {
namespace {

using Runs = std::vector<GridTextLayout::Run>;

// Both the measurer and the layout are built from this one style, 1.8 line height included, so a
// difference in height can only come from how it was reached.
TextStyle bodyStyle(double size) {
  TextStyle style = GridTextLayout::namedStyle("textBody16", size);
  style.height = 1.8;
  return style;
}

// The reference height, from a full layout. Its limit of 8 lines must stay equal to the 8 the
// tests pass to height(), or longer bodies would be compared under different limits.
double laidOut(const Runs& runs, const TextStyle& style, double width) {
  return GridTextLayout(GridTextLayout::sharedContext(), runs, style,
                        GridTextLayout::Box{.width = width, .maxLines = 8, .ellipsize = true})
      .height();
}

Runs plain(const std::string& text) { return {{text, Color(0xFF333333)}}; }

TEST(NoteBodyMeasure, MeasuresWhatSurelyFitsAsLaidOutAndNothingElse) {
  struct Case {
    const char* name;
    Runs runs;
    // False means height() must return an empty optional, which is not the same as a height of
    // zero.
    bool measured;
  };
  GridTextLayout::Run done{"done", Color(0x801E88E5)};
  done.lineThrough = true;
  // The last row pins the line limit: its eight newlines make nine lines, one too many, while the
  // ellipsis row has seven newlines, so eight lines, and is still measured.
  const Case cases[] = {
      {"short Latin lines", plain("milk\neggs\nbread"), true},
      {"Chinese, Korean, kana", plain("买牛奶\n회의 준비\nカタカナ"), true},
      {"digits and punctuation between scripts", plain("第1行 tea, 2!"), true},
      {"blank lines, one at the end", plain("one\n\ntwo\n"), true},
      {"empty body", plain(""), true},
      {"coloured and struck runs", {{"open ", Color(0xFF333333)}, done, {"\nnext", Color(0xFFFF0000)}}, true},
      {"an emoji", plain("\xF0\x9F\x8E\x89 party"), true},
      {"eighth line cut with an ellipsis", plain("1\n2\n3\n4\n5\n6\n7\n8\xE2\x80\xA6"), true},
      {"a line that wraps", plain("a rather long line of words that cannot fit on one card line"), false},
      {"Chinese that wraps", plain("今天下午三点在会议室讨论下个季度的计划和预算安排"), false},
      {"a tab", plain("a\tb"), false},
      {"a combining mark", plain("cafe\xCC\x81"), false},
      {"a joiner", plain("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"), false},
      {"Arabic", plain("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"), false},
      {"more lines than shown", plain("1\n2\n3\n4\n5\n6\n7\n8\n9"), false},
  };
  // Each row must hold at all three sizes: text expected to fit has to fit 178 at size 19, and
  // text expected to wrap has to be refused even at 13.
  for (const double size : {13.0, 15.0, 19.0}) {
    const TextStyle style = bodyStyle(size);
    // One measurer serves all rows of a size, so an answer must not depend on what was measured
    // before.
    NoteBodyMeasure measure(style);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << size);
      const auto height = measure.height(c.runs, 178, 8);
      EXPECT_EQ(height.has_value(), c.measured);
      // Compared exactly, with no tolerance.
      if (height) EXPECT_EQ(*height, laidOut(c.runs, style, 178));
    }
  }
}

// Around the width a line really needs, an answer is only given where it is one line.
TEST(NoteBodyMeasure, NeverAnswersForALineThatWraps) {
  const TextStyle style = bodyStyle(15);
  NoteBodyMeasure measure(style);
  for (const std::string& line : {std::string("Wavy fjord, AVA Type kerning"), std::string("第12行 line 12 of note 345"),
                                  std::string("회의 준비 tea 买牛奶 ...")}) {
    const Runs runs = plain(line);
    const double natural = GridTextLayout(GridTextLayout::sharedContext(), runs, style, GridTextLayout::Box{}).width();
    // With 50 to spare the line cannot wrap, which makes this the height of one line.
    const double oneLine = laidOut(runs, style, natural + 50);
    int answered = 0;
    for (double width = natural - 8; width <= natural + 12; width += 0.25) {
      SCOPED_TRACE(testing::Message() << line << " at " << width);
      const auto height = measure.height(runs, width, 8);
      // Refusing is allowed at any width, even where the line would fit; the count after the loop
      // keeps a measurer that always refuses from passing.
      if (!height) continue;
      ++answered;
      EXPECT_EQ(laidOut(runs, style, width), oneLine) << "laid out on one line";
      EXPECT_EQ(*height, oneLine);
    }
    EXPECT_GT(answered, 0) << line << ": a little more room than needed is enough";
  }
}

}  // namespace
}  // namespace moravin::test
