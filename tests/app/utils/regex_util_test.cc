#include "utils/regex_util.h"

#include <gtest/gtest.h>

#include <string>

namespace moravin {
namespace {

struct Mail {
  const char* text;
  bool ok;
};

const Mail kMails[] = {
    // accepted: word parts joined by single separators, a dotted domain
    {"a@b.c", true},
    {"first.last@example.com", true},
    {"first-last+tag@mail.example.co.uk", true},
    {"under_score@sub-domain.example.org", true},
    {"a@b.c-d", true},         // a hyphenated last part still ends in a word
    {"a@b-c.d", true},
    {"A1@B2.C3", true},
    // rejected
    {"", false},
    {"plain", false},
    {"a@b", false},            // domain without a dot
    {"a@.b.c", false},         // domain starting with a dot
    {"a@b..c", false},
    {"a@b.c.", false},
    {"a..b@c.d", false},
    {".a@b.c", false},
    {"a.@b.c", false},
    {"a+@b.c", false},
    {"a@b+c.d", false},        // '+' only in the local part
    {"a b@c.d", false},
    {"a@b.c ", false},
    {" a@b.c", false},
    {"a@@b.c", false},
    {"a@b@c.d", false},
    {"\xc3\xa9@b.c", false},   // word characters are ASCII only
    {"a@b.c\n", false},
};

TEST(RegexUtil, MatchesTheAddressPatternAsAWhole) {
  for (const Mail& m : kMails) {
    SCOPED_TRACE(m.text);
    EXPECT_EQ(RegexUtil::matches(m.text), m.ok);
  }
}

TEST(RegexUtil, LongInputIsHandledInOnePass) {
  // Inputs that make a backtracking engine explode or recurse deeply.
  std::string manyParts;
  for (int i = 0; i < 200000; ++i) manyParts += "a.";
  EXPECT_FALSE(RegexUtil::matches(manyParts + "@"));
  EXPECT_TRUE(RegexUtil::matches(manyParts + "a@b.c"));
  EXPECT_FALSE(RegexUtil::matches(std::string(1'000'000, 'a') + "@" + std::string(1'000'000, 'b') + "!"));
}

}  // namespace
}  // namespace moravin
