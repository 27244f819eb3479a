// Random and mutated lines through parse -> make -> parse: nothing may crash, and the
// second reading must equal the first.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "support/scoped_time_zone.h"
#include "tests/app/utils/markdown/markup_test_env.h"
#include "utils/markdown/mark_down.h"

namespace moravin {
namespace {

// The first rounds use these lines unchanged, one each; later they are the base for mutations.
const std::vector<std::string> kSeeds = {
    "",
    "buy milk",
    "[+]buy milk",
    " [+]buy milk",
    "[+][note]buy milk",
    "see [idea] and [tsp]",
    "[+][abc",
    "[+]]x",
    "[id:03121504051239]call Anna",
    "[iid:ABC:DEF:1]meeting",
    "[aid:1:2]x",
    "[delay:2024-03-12][+][id:0305090000001][tsp:1709600000]report",
    "<font color=\"#FF0000\">[+][id:0312150405123][tsp:1710227045]red line</font>",
    "<font color=\"#00AA11\" cookie=\"42\">[delay:2024-01-03]a < b & \"c\" > d</font>",
    "<font cookie=\"-7\">cookie only</font>",
    "<font color=\"#123456\">&lt;tag&gt; &amp; &#x4E2D;&#25991;</font>",
    "<font color=\"#123456\"><b>bold</b> <!-- note --> <![CDATA[<raw>]]></font>",
    "会议 [+] 记录(3-5)",
    "[delay:2024-03-12](3-5)",
};

// Whole commands stand beside halves such as [id: or a lone bracket, so joins can complete or
// break markup. The last token is a byte that never occurs in valid UTF-8.
const std::vector<std::string> kTokens = {
    "[", "]", "[]", "[+]", "[id:", "[tsp:", "[iid:", "[aid:", "[delay:", "2024-03-12", "0312150405123", "1710000000",
    ":", "+", "<font", "<font color=\"#ABCDEF\">", "</font>", "<", ">", "/", "&", "&amp;", "&lt;", "&gt;", "&quot;",
    "&nbsp;", "&#10;", "&#x41;", "&bogus;", "\"", "'", "=", " ", "  ", "\t", "color=\"#80112233\"", "cookie=\"5\"",
    "cookie=\"x\"", "<b>", "</b>", "<br/>", "<!--", "-->", "<![CDATA[", "]]>", "<?pi?>", "(3-5)", "(12-27)", "x",
    "word", "会", "\xE3\x80\x80", "0", "9", "delay", "idea", "tsp", "\xFF",
};

// Applies one to four edits: insert a token, erase up to six bytes, repeat a slice, or overwrite
// one byte. Positions count bytes, so an edit may cut a multi-byte character in two.
std::string mutate(std::string line, std::mt19937& rng) {
  // Gives 0 to n - 1. n must be at least 1, as for 0 the upper bound would wrap around to the
  // largest size_t.
  auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    // The extra position is the end of the line, where an insert appends. The other edits need an
    // existing byte and do nothing there.
    const std::size_t pos = line.empty() ? 0 : pick(line.size() + 1);
    switch (pick(4)) {
      case 0:
        line.insert(pos, kTokens[pick(kTokens.size())]);
        break;
      case 1:
        if (!line.empty() && pos < line.size()) line.erase(pos, 1 + pick(std::min<std::size_t>(6, line.size() - pos)));
        break;
      case 2:
        // Inserts the slice in front of itself: abc at position 1 with two bytes becomes abcbc.
        if (!line.empty() && pos < line.size()) line.insert(pos, line.substr(pos, 1 + pick(line.size() - pos)));
        break;
      default:
        if (!line.empty() && pos < line.size()) line[pos] = kTokens[pick(kTokens.size())][0];
        break;
    }
  }
  return line;
}

std::string randomLine(std::mt19937& rng) {
  std::string line;
  const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 12)(rng);
  for (std::size_t i = 0; i < count; ++i) {
    line += kTokens[std::uniform_int_distribution<std::size_t>(0, kTokens.size() - 1)(rng)];
  }
  return line;
}

// The line format stores red, green and blue only, so colours compare without alpha.
bool expectSameReading(const MarkDown& second, MarkDown first, const std::string& stored, const std::string& written) {
  // Sets the alpha byte on both sides, so 0x80112233 compares as 0xFF112233.
  if (first.color) first.color = *first.color | 0xFF000000u;
  MarkDown secondOpaque = second;
  if (secondOpaque.color) secondOpaque.color = *secondOpaque.color | 0xFF000000u;
  const bool same = secondOpaque == first;
  EXPECT_TRUE(same) << "stored:  [" << stored << "]\nwritten: [" << written << "]\nfirst text:  [" << first.text
                    << "]\nsecond text: [" << second.text << "]";
  return same;
}

class MarkDownFuzz : public ::testing::TestWithParam<const char*> {
 protected:
  // Built before the test body runs, so the local clock time given there is taken in this zone.
  test::ScopedTimeZone zone_{GetParam()};
};

TEST_P(MarkDownFuzz, ParseMakeParseIsStable) {
  test::MarkupTestEnv t(DateTime::local(2024, 3, 12, 15, 4, 5));
  // MORAVIN_FUZZ_SEED and MORAVIN_FUZZ_ROUNDS allow longer runs by hand.
  const char* seed = getenv("MORAVIN_FUZZ_SEED");
  const char* rounds = getenv("MORAVIN_FUZZ_ROUNDS");
  std::mt19937 rng(seed ? static_cast<unsigned>(std::stoul(seed)) : 20240312u);
  const int kRounds = rounds ? std::stoi(rounds) : 60'000;
  int failures = 0;
  // Ends early after ten failing rounds. With the 19 seeds, rounds 0 to 18 take them in order;
  // from then on rounds divisible by 3 get a random line and the others a mutated seed.
  for (int round = 0; round < kRounds && failures < 10; ++round) {
    std::string stored;
    if (round < static_cast<int>(kSeeds.size())) {
      stored = kSeeds[static_cast<std::size_t>(round)];
    } else if (round % 3 == 0) {
      stored = randomLine(rng);
    } else {
      stored = mutate(kSeeds[std::uniform_int_distribution<std::size_t>(0, kSeeds.size() - 1)(rng)], rng);
    }

    MarkDown first(t.env);
    first.parse(stored);

    // Without new ids: the written line reads back as the first reading.
    MarkDown rewrite = first;
    // make cuts the delay suffix from its own text and can set an id and timestamp, so it works on
    // a copy and first stays as it was read.
    const std::string written = rewrite.make({.genId = false});
    MarkDown second(t.env);
    second.parse(written);
    bool same = expectSameReading(second, first, stored, written);

    // With new ids: it reads back as the first reading plus the id and timestamp given.
    MarkDown withId = first;
    const std::string writtenWithId = withId.make();
    MarkDown third(t.env);
    third.parse(writtenWithId);
    MarkDown expected = first;
    // Taken from the written model, so an id the line already had and one just drawn are both
    // compared as they were stored.
    expected.id = withId.id;
    expected.tsp = withId.tsp;
    // The call stands left of the && so that it runs and reports even if the first comparison
    // failed.
    same = expectSameReading(third, expected, stored, writtenWithId) && same;
    if (!same) ++failures;  // report a handful, not thousands
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, MarkDownFuzz, ::testing::Values("Europe/Berlin", "Asia/Shanghai"));

}  // namespace
}  // namespace moravin
