// The shared text edits: replacements are not searched again, removals also take what
// earlier removals bring together, and empty patterns change nothing.
#include "utils/string_util.h"

#include <gtest/gtest.h>

#include <string>

namespace moravin {
namespace {

TEST(StringUtil, ReplaceAllDoesNotRescanItsOwnOutput) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "\r\n", "\n", "a\nb\n"},
      {"a\nb", "\n", "\r\n", "a\r\nb"},  // the inserted "\n" is not replaced again
      {"aaaa", "aa", "a", "aa"},
      {"1+1", "+", "%2B", "1%2B1"},
      {"text", "", "x", "text"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    StringUtil::replaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.from;
  }
}

TEST(StringUtil, RemoveEveryTakesWhatRemovalsBringTogether) {
  std::string text = "x</fo</font>nt>y</font>";
  StringUtil::removeEvery(text, "</font>");
  EXPECT_EQ(text, "xy");
  std::string overlapping = "abababa";
  StringUtil::removeEvery(overlapping, "aba");
  EXPECT_EQ(overlapping, "b") << "the leftmost first, then what that joins";
  std::string same = "[+]";
  StringUtil::removeEvery(same, "");
  EXPECT_EQ(same, "[+]");
}

TEST(StringUtil, TrimDropsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(StringUtil::trim(" \t key = value \n"), "key = value");
  EXPECT_EQ(StringUtil::trim("plain"), "plain");
  EXPECT_EQ(StringUtil::trim(" \r\n "), "");
  EXPECT_EQ(StringUtil::trim(""), "");
}

}  // namespace
}  // namespace moravin
