#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/language/text_template.h"

namespace moravin {
namespace {

TEST(TextTemplate, Placeholders) {
  using V = std::vector<std::string>;
  EXPECT_EQ(TextTemplate::placeholders("Upload %d records. Download %d records."), (V{"%d", "%d"}));
  EXPECT_EQ(TextTemplate::placeholders("(%02d:%02d)"), (V{"%02d", "%02d"}));
  EXPECT_EQ(TextTemplate::placeholders("100%% sure, %s"), (V{"%s"}));
  EXPECT_EQ(TextTemplate::placeholders("50%!"), (V{"%"}));  // not a valid conversion
  EXPECT_EQ(TextTemplate::placeholders("50% off"), (V{"% o"}));  // printf reads "% o" as octal
  EXPECT_EQ(TextTemplate::placeholders("ends with %"), (V{"%"}));
  EXPECT_TRUE(TextTemplate::placeholders("no placeholders").empty());
  std::vector<TextTemplate::Kind> kinds;
  EXPECT_FALSE(TextTemplate::kinds("50%!", kinds));
  EXPECT_TRUE(TextTemplate::kinds("%d%s", kinds));
  EXPECT_EQ(kinds, (std::vector<TextTemplate::Kind>{TextTemplate::Kind::integer, TextTemplate::Kind::text}));
}

TEST(TextTemplate, FillsMatchingArgumentsOnly) {
  EXPECT_EQ(TextTemplate::fill("(%02d:%02d)", 9, 5), "(09:05)");
  EXPECT_EQ(TextTemplate::fill("%d天后", 3), "3天后");
  EXPECT_EQ(TextTemplate::fill("『%s』", std::string_view("工作")), "『工作』");
  EXPECT_EQ(TextTemplate::fill("100%% of %d", 7), "100% of 7");
  // A mismatch returns the template itself; a text never lands in "%d" nor a number in "%s".
  EXPECT_EQ(TextTemplate::fill("%d days", std::string("x")), "%d days");
  EXPECT_EQ(TextTemplate::fill("%s account", 12), "%s account");
  EXPECT_EQ(TextTemplate::fill("%d and %d", 1), "%d and %d");
  EXPECT_EQ(TextTemplate::fill("plain", 1), "plain");
  EXPECT_EQ(TextTemplate::fill("50% off"), "50% off");  // "% o" wants an integer: left as written
}

}  // namespace
}  // namespace moravin
