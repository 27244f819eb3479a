#include "utils/markdown/line_id_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

// A day of 10,000 lines stored without ids gets all its ids in one second at its opening.
// Each draw must cost the same however full the scope is: the random source, asked once
// per try, counts the work. With a source stuck on one number every try after the first
// clashes, which is the worst case for the search.
TEST(LineIdScope, TenThousandIdsInOneSecondAreDistinctAndEachCostsTheSame) {
  test::ScopedTimeZone zone{"Asia/Shanghai"};
  const DateTime now = DateTime::local(2024, 3, 12, 15, 4, 5);
  long calls = 0;
  const auto stuck = [&calls] {
    ++calls;
    return 500;
  };
  LineIdScope scope;
  scope.add("0312150405001");  // already in the text
  scope.add("0312150407abc");  // malformed: kept, but takes no number
  std::unordered_set<std::string> ids;
  long firstThousand = 0;
  std::string last;
  for (int i = 0; i < 10'000; ++i) {
    last = scope.draw(now, stuck);
    ASSERT_EQ(last.size(), 13u);
    ASSERT_NE(last, "0312150405001");
    ASSERT_TRUE(ids.insert(last).second) << "drawn twice: " << last;
    if (i == 999) firstThousand = calls;
  }
  const long lastThousandStart = calls;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ids.insert(scope.draw(now, stuck)).second);
  // About the same (a second's first draw takes one try, the others eight); a search that
  // walked the full seconds again would take ten times as many.
  EXPECT_LT(calls - lastThousandStart, 2 * firstThousand);
  EXPECT_EQ(scope.size(), 11'002u);
  // 999 free numbers in the first second, then 1000 a second.
  EXPECT_TRUE(last.starts_with("0312150415")) << last;
  EXPECT_TRUE(scope.contains("0312150407abc"));
}

}  // namespace
}  // namespace moravin
