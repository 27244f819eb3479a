// The day items and events of a built page, over the real data services with record
// boxes in a temporary folder and a stand-in engine for the page.
#include "services/calendar/calendar_grid_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_services_fixture.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "support/fake_orlenta.h"

namespace moravin::test {
namespace {

// Adds a scripted page engine to the data services, so that the grid helper works on real items
// and events over a known range of dates.
class CalendarGridHelperTest : public DataServicesTest {
 protected:
  void SetUp() override {
    DataServicesTest::SetUp();
    CalendarLunarHelper::resetForTest();
    engine_.dispMonth = 3;  // March 2024 from Monday: 26 February .. 31 March
  }

  // Scripts page 0 and reads it back through the shared engine, so the cache is built along the
  // normal path. The result is const, as the inputs share it.
  std::shared_ptr<const CalendarPageCache> page(const FakeOrlenta::Page& raw) {
    engine_.scriptedPages[0] = raw;
    CalendarCell::Context context;
    context.showLunar = false;
    return std::make_shared<const CalendarPageCache>(CalendarPageCache::build(Orlenta::shared().readPage(0), context));
  }

  // Collects what the event lookup needs. The map and the index are passed as pointers into the
  // live service, so the input must not outlive events_.
  CalendarGridHelper::EventInput input(std::shared_ptr<const CalendarPageCache> cache) {
    CalendarGridHelper::EventInput in;
    in.subUid = account_.currentSubAccount();
    in.mapEvent = &events_->mapEvent();
    in.index = &events_->eventIndex();
    in.workdays = {1, 2, 3, 4, 5};
    in.options = CalendarListHelper::Options::capture(context_);
    in.pageCache = std::move(cache);
    return in;
  }

  // Takes either result type and keeps its iteration order, which is page order and not sorted
  // order.
  static std::vector<std::string> keys(const auto& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) out.push_back(key);
    return out;
  }

  ScopedFakeOrlenta engine_;
};

TEST_F(CalendarGridHelperTest, ItemsOfEveryDateInPageOrder) {
  items_->initCalendarDataService();
  auto mine = std::make_shared<ItemTable>();
  mine->it_unique_id = "zqcal_mdays_20240307";
  mine->it_content = "buy bread";
  mine->u_id = 0;
  items_->updateAndSaveItem(mine);
  auto other = std::make_shared<ItemTable>();
  other->it_unique_id = "zqcal_mdays_20240308";
  other->it_content = "another space";
  other->u_id = 4;
  items_->updateAndSaveItem(other);
  // Counted after both saves, so that any item stored by the page lookup itself would change the
  // number.
  const std::size_t stored = items_->getAllSubsItems().size();

  const auto cache = page(engine_.generate(0));
  const CalendarGridHelper::PageItems result = CalendarGridHelper::getPageCacheItems(*cache, *items_);
  // Four days of February and 31 of March fill five rows of seven.
  ASSERT_EQ(result.size(), 35u);
  EXPECT_EQ(result.begin()->first, "2024-02-26");
  EXPECT_EQ((result.end() - 1)->first, "2024-03-31");
  EXPECT_EQ((*result.find("2024-03-07"))->it_content, "buy bread");
  // The date still gets an item with the usual id, but a fresh, empty one in place of the stored
  // item of sub-account 4.
  const auto& otherSpace = *result.find("2024-03-08");
  EXPECT_EQ(otherSpace->it_unique_id, "zqcal_mdays_20240308");
  EXPECT_FALSE(otherSpace->it_content.has_value()) << "another sub-account's item is not shown";
  EXPECT_EQ(items_->getAllSubsItems().size(), stored) << "the new empty items are not stored";
}

TEST_F(CalendarGridHelperTest, EventsOfEveryDateWithEmptyListsForNone) {
  events_->initCalendarEventService();
  // The endless event starts on 28 March, so it should cover just the last four dates of the page.
  events_->updateAndSaveEvent(makeEvent("daily", 1, "Stretch", "2024-03-28", R"({"FREQ":"DAILY"})"));
  events_->updateAndSaveEvent(makeEvent("once", 2, "Dentist", "2024-03-07", R"({"FREQ":"DAILY","COUNT":1})"));

  const auto result = CalendarGridHelper::getPageCacheEvents(input(page(engine_.generate(0))));
  ASSERT_EQ(result.size(), 35u);
  EXPECT_EQ(keys(result).front(), "2024-02-26");
  // The date has an entry even without events, so find returns a list that can be dereferenced.
  EXPECT_TRUE(result.find("2024-03-01")->empty()) << "a date without events has an empty list";
  ASSERT_EQ(result.find("2024-03-07")->size(), 1u);
  EXPECT_EQ(result.find("2024-03-07")->front()->ev_content, "Dentist");
  // The day before the start must stay empty, which catches an endless rule that ignores its
  // start.
  EXPECT_TRUE(result.find("2024-03-27")->empty());
  for (const char* day : {"2024-03-28", "2024-03-29", "2024-03-30", "2024-03-31"}) {
    SCOPED_TRACE(day);
    ASSERT_EQ(result.find(day)->size(), 1u);
    EXPECT_EQ(result.find(day)->front()->ev_unique_id, "daily");
  }
}

// Covers pages without cells, an input left at its defaults and a date that appears twice.
TEST_F(CalendarGridHelperTest, EmptyPagesAndRepeatedDates) {
  FakeOrlenta::Page none = engine_.generate(0);
  none.rows.clear();
  // Cleared together with the rows, so that no week number is left without its row.
  none.weekNumbers.clear();
  const auto empty = page(none);
  EXPECT_EQ(CalendarGridHelper::getPageCacheItems(*empty, *items_).size(), 0u);
  EXPECT_EQ(CalendarGridHelper::getPageCacheEvents(input(empty)).size(), 0u);
  EXPECT_EQ(CalendarGridHelper::getPageCacheEvents(CalendarGridHelper::EventInput{}).size(), 0u)
      << "no page, no maps: nothing";

  FakeOrlenta::Page twice = engine_.generate(0);
  // Row 2 starts on Monday 11 March, and three columns on is Thursday the 14th. The copy
  // overwrites 26 February.
  twice.rows[0][0] = twice.rows[2][3];  // 2024-03-14 shows first in the top-left corner
  const auto repeated = page(twice);
  const auto items = CalendarGridHelper::getPageCacheItems(*repeated, *items_);
  // Of 35 cells, two share a date, which leaves 34 entries.
  EXPECT_EQ(items.size(), 34u);
  EXPECT_EQ(items.begin()->first, "2024-03-14") << "a repeated date keeps its first place";
  // Items and events must agree on the dates and on their order.
  EXPECT_EQ(keys(CalendarGridHelper::getPageCacheEvents(input(repeated))), keys(items));
}

}  // namespace
}  // namespace moravin::test
