#include "modules/home/views/zidevivira/zi_devivira_list_estimate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/calendar/usermodel/event_table.h"

namespace moravin {
namespace {

using Events = std::vector<std::shared_ptr<EventTable>>;

std::shared_ptr<EventTable> eventOf(std::string text) {
  auto event = std::make_shared<EventTable>();
  event->ev_content = std::move(text);
  return event;
}

GridSettings numbered() {
  GridSettings settings = GridSettings::defaults(false);
  settings.cellShowIndex = true;
  settings.cellFullDisplay = true;
  return settings;
}

// An event's lines are counted once and kept: an entry guessed after another that showed
// the same events at other places (shorter index prefixes) gets what a fresh count gives,
// and so does a guess that took over the kept counts.
TEST(ZIDeviviraListEstimate, KeptCountsGiveWhatAFreshCountGives) {
  // Texts of every length up to a few lines: behind "100." some break a line earlier
  // than behind "1." to "99.".
  Events first;
  for (int n = 1; n <= 99; ++n) first.push_back(eventOf(std::string(static_cast<std::size_t>(n), 'x')));
  Events later(100, eventOf("filler"));
  later.insert(later.end(), first.begin(), first.end());

  ZIDeviviraListEstimate counted(numbered(), 300);
  EXPECT_EQ(counted.heightOf({}, first, false), ZIDeviviraListEstimate(numbered(), 300).heightOf({}, first, false));
  const double fresh = ZIDeviviraListEstimate(numbered(), 300).heightOf({"a line"}, later, false);
  EXPECT_EQ(counted.heightOf({"a line"}, later, false), fresh);

  ZIDeviviraListEstimate next(numbered(), 300);
  ASSERT_TRUE(next.sameAs(counted));
  next.keepCountsOf(counted);
  EXPECT_EQ(next.heightOf({"a line"}, later, false), fresh);
}

}  // namespace
}  // namespace moravin
