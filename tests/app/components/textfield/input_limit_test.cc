/*
 * Runs InputLimit::admit over a table of insertions, giving it the text and the number of
 * characters already held, and compares the part let through.
 */
#include "components/textfield/input_limit.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

TEST(InputLimit, FiltersThenCutsToTheRoomLeft) {
  struct Case {
    const char* name;
    InputLimit limit;
    std::string inserted;
    int current;
    std::string admitted;
  };
  const std::string sixtyFour(64, 'a');
  // The edges case shows the refused range to include both U+4E00 and U+9FA5, while their outer
  // neighbours U+4DFF and U+9FA6 pass.
  const Case cases[] = {
      {"cjk between latin letters (e-mail)", {64, InputFilter::noCjkIdeographs}, "ab中文cd@x.y", 0, "abcd@x.y"},
      {"ideograph block edges", {20, InputFilter::noCjkIdeographs}, "\u4DFF\u4E00x\u9FA5\u9FA6", 0,
       "\u4DFFx\u9FA6"},
      {"65th character of an e-mail", {64, InputFilter::noCjkIdeographs}, "z", 64, ""},
      {"21st character of a password", {20, InputFilter::noCjkIdeographs}, "pw", 19, "p"},
      {"33rd character of a normal field", {32}, "ab", 32, ""},
      {"eight digits pasted into the code field", {6, InputFilter::digitsOnly}, "12345678", 0, "123456"},
      {"letters and signs into the code field", {6, InputFilter::digitsOnly}, "a-1 b2", 0, "12"},
      {"fullwidth digits are not ASCII", {6, InputFilter::digitsOnly}, "１2", 0, "2"},
      {"filtered before cut: refused characters take no room", {3, InputFilter::noCjkIdeographs}, "中a中b中c中d", 0,
       "abc"},
      {"counted in characters", {4}, "日本語です", 1, "日本語"},
      {"no limit", {0}, sixtyFour, 100, sixtyFour},
      {"a longer text already held leaves no room", {5}, "x", 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For example, a limit of 4 with 1 character held leaves room for 3, so five Japanese
    // characters are cut to three, whatever their byte length.
    EXPECT_EQ(c.limit.admit(c.inserted, c.current), c.admitted);
  }
}

}  // namespace
}  // namespace moravin
