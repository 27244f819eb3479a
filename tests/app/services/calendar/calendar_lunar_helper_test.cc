// The lunar look-up over a stand-in engine: 181-day fills, hits without engine calls,
// leap months, dates that do not exist, the stored copy, and separate maps per thread and
// per engine time zone.
#include "services/calendar/calendar_lunar_helper.h"

#include <gtest/gtest.h>

#include <thread>

#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"

namespace moravin {
namespace {

using H = CalendarLunarHelper;

// Maps and call counts start empty for each test, because the tests check exact numbers of
// conversions. The stored copy is cleared afterwards so that it cannot be loaded by a later test.
class CalendarLunarHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    H::resetForTest();
    engine_.calls.clear();
  }
  void TearDown() override {
    H::resetForTest();
    SharedPref::resetForTest();
  }
  // Reads 0 when the engine was not called, since the look-up creates a missing counter as zero.
  int conversions() { return engine_.calls["ConverterLunarWithDate"]; }

  test::ScopedFakeOrlenta engine_;
};

TEST_F(CalendarLunarHelperTest, OneFillServesTheDaysAround) {
  const auto lunar = H::solar2Lunar(ZqcSolarDate(2024, 3, 7, 4));
  ASSERT_TRUE(lunar.has_value());
  EXPECT_EQ(lunar->make(), "2024-01-27:0");
  // The day asked for and 90 days on either side make 181.
  EXPECT_EQ(conversions(), 181);
  EXPECT_EQ(H::solarCount(), 181u);

  EXPECT_EQ(H::solar2Lunar(ZqcSolarDate(2024, 3, 7, 4))->make(), "2024-01-27:0");
  EXPECT_EQ(H::solar2Lunar(ZqcSolarDate(2024, 6, 5, 3))->make(), "2024-04-29:0") << "90 days on: still a hit";
  EXPECT_EQ(conversions(), 181);

  // 91 days on: a new window, converting only the days not yet known.
  ASSERT_TRUE(H::solar2Lunar(ZqcSolarDate(2024, 6, 6, 4)).has_value());
  // The window around 6 June runs from 8 March to 4 September. Its first 90 days are known from
  // the first fill, so only the 91 from 6 June on are converted.
  EXPECT_EQ(conversions(), 181 + 91);
  EXPECT_EQ(H::solarCount(), 272u);
}

TEST_F(CalendarLunarHelperTest, LunarToSolarTellsLeapMonthsApart) {
  // The second month of lunar 2023 occurs twice. The last argument tells the two apart: 0 for the
  // regular month, 1 for the leap month that follows it.
  const auto regular = H::lunar2Solar(ZqcLunarDate(2023, 2, 10, 0));
  const auto leap = H::lunar2Solar(ZqcLunarDate(2023, 2, 10, 1));
  ASSERT_TRUE(regular.has_value());
  ASSERT_TRUE(leap.has_value());
  EXPECT_EQ(regular->make(), "2023-03-01");
  EXPECT_EQ(leap->make(), "2023-03-31");
  // The weekday is filled in along with the date: 1 March 2023 was a Wednesday.
  EXPECT_EQ(regular->nDayOfWeek, 3);
  EXPECT_EQ(H::lunar2Solar(ZqcLunarDate(2024, 1, 1, 0))->make(), "2024-02-10");
}

TEST_F(CalendarLunarHelperTest, ALunarDateThatDoesNotExistIsNoneAfterOneFill) {
  EXPECT_FALSE(H::lunar2Solar(ZqcLunarDate(2024, 4, 10, 1)).has_value()) << "2024 has no leap month";
  EXPECT_EQ(conversions(), 181);
  EXPECT_FALSE(H::lunar2Solar(ZqcLunarDate(2024, 4, 10, 1)).has_value());
  EXPECT_EQ(conversions(), 181) << "the second try finds every day known";
  EXPECT_FALSE(H::lunar2Solar(ZqcLunarDate(2024, 1, 30, 0)).has_value()) << "the first month of 2024 has 29 days";
  EXPECT_EQ(H::lunar2Solar(ZqcLunarDate(2024, 2, 30, 0))->make(), "2024-04-08") << "the second has 30";
}

TEST_F(CalendarLunarHelperTest, TheStoredCopyIsLoadedOnceWhileTheMapsAreEmpty) {
  H::initLunarHelper();
  EXPECT_EQ(H::solarCount(), 0u) << "no stored copy: nothing";

  // Each pair feeds both directions, so two pairs give two solar and two lunar entries. One of
  // them is a leap month, whose mark must survive loading.
  SharedPref::box().write(H::kStoredKey, R"({"2024-03-07":"2024-01-27:0","2023-03-31":"2023-02-10:1"})");
  H::initLunarHelper();
  EXPECT_EQ(H::solarCount(), 2u);
  EXPECT_EQ(H::lunarCount(), 2u);
  EXPECT_EQ(H::solar2Lunar(ZqcSolarDate(2024, 3, 7, 4))->make(), "2024-01-27:0");
  EXPECT_EQ(H::lunar2Solar(ZqcLunarDate(2023, 2, 10, 1))->make(), "2023-03-31");
  EXPECT_EQ(conversions(), 0);

  (void)H::solar2Lunar(ZqcSolarDate(2020, 1, 1, 3));
  SharedPref::box().write(H::kStoredKey, R"({"1999-01-01":"1998-11-15:0"})");
  // The maps now hold the two loaded pairs and the fill around 1 January 2020. As they are not
  // empty, the 1999 pair must not be taken in.
  const std::size_t before = H::solarCount();
  H::initLunarHelper();
  EXPECT_EQ(H::solarCount(), before) << "a later start changes nothing";
}

TEST_F(CalendarLunarHelperTest, AMalformedStoredCopyIsIgnored) {
  // One bad pair rejects the whole copy: the fourth text begins with a valid pair, and still
  // nothing is kept.
  const char* kCopies[] = {
      "not json",
      "[1,2,3]",
      R"({"2024-03-07": 5})",
      R"({"2024-03-07": "2024-01-27:0", "tomorrow": "2024-01-28:0"})",
      R"({"2024-03-07": "2024-01-27"})",
  };
  for (const char* copy : kCopies) {
    SCOPED_TRACE(copy);
    // A copy is only loaded into empty maps, so each text needs a fresh start to be tried at all.
    H::resetForTest();
    SharedPref::box().write(H::kStoredKey, copy);
    H::initLunarHelper();
    EXPECT_EQ(H::solarCount(), 0u);
    EXPECT_EQ(H::lunarCount(), 0u);
  }
  SharedPref::box().write(H::kStoredKey, 42);
  EXPECT_EQ(H::getSolarLunar(), "") << "a stored value that is no text reads as none";
}

TEST_F(CalendarLunarHelperTest, EachThreadAndEachEngineZoneHasItsOwnMaps) {
  Orlenta::shared().initCalendarLogicDt(Orlenta::kLanguageChs);
  ASSERT_TRUE(H::solar2Lunar(ZqcSolarDate(2024, 3, 7, 4)).has_value());
  EXPECT_EQ(conversions(), 181);

  std::size_t workerCount = 0;
  std::thread worker([&] {
    EXPECT_EQ(H::solarCount(), 0u) << "a worker starts with empty maps";
    // Stays 0 if the conversion fails, so the check after the join catches that as well.
    workerCount = H::solar2Lunar(ZqcSolarDate(2024, 3, 7, 4)) ? H::solarCount() : 0;
    // Clears the maps of this thread only; the count of 181 checked on the UI thread below depends
    // on that.
    H::resetForTest();
  });
  worker.join();
  EXPECT_EQ(workerCount, 181u);
  EXPECT_EQ(conversions(), 362) << "the worker converted through the engine itself";
  EXPECT_EQ(H::solarCount(), 181u) << "the UI thread's maps are untouched";

  // A start in Korean moves the engine to UTC+9: answers of UTC+8 are not reused.
  Orlenta::shared().initCalendarLogicDt(Orlenta::kLanguageKor);
  EXPECT_EQ(H::solarCount(), 0u);
  ASSERT_TRUE(H::solar2Lunar(ZqcSolarDate(2024, 3, 7, 4)).has_value());
  // Three fills of 181 so far: the UI thread, the worker and the new zone.
  EXPECT_EQ(conversions(), 543);
  Orlenta::shared().initCalendarLogicDt(Orlenta::kLanguageCht);
  // The language differs from the first one but the zone is the same, so it is the zone that
  // selects the maps.
  EXPECT_EQ(H::solarCount(), 181u) << "back in UTC+8, the earlier answers serve again";
}

TEST_F(CalendarLunarHelperTest, AnUnreachableEngineGivesNone) {
  engine_.missingExports = {"ConverterLunarWithDate"};
  EXPECT_FALSE(H::solar2Lunar(ZqcSolarDate(2024, 3, 7, 4)).has_value());
  EXPECT_FALSE(H::lunar2Solar(ZqcLunarDate(2024, 1, 1, 0)).has_value());
  // The fill itself reports the failure by throwing, while the two look-ups above answer with an
  // empty value.
  EXPECT_THROW(H::makeLunars(ZqcSolarDate(2024, 3, 7, 4)), OrlentaError);
}

}  // namespace
}  // namespace moravin
