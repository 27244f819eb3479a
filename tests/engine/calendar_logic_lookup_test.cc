// The facade's four memoised look-ups and their exports.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/calendar_logic.h"
#include "engine/calendar_lunar_converter.h"
#include "engine/calendar_platform_api.h"
#include "engine_today.h"
#include "engine_zone_guard.h"
#include "lunar_fixture.h"
#include "orlenta/orlenta_api.h"
#include "support/scoped_time_zone.h"

using namespace std::chrono;

namespace {

constexpr CCalendarSolarDate kNewMoonNearMidnight{2020, 2, 23, 0};  // 23:32 at offset 8, 00:32 at 9

}  // namespace

TEST(CalendarLogicLookup, EachDateAndLanguageIsComputedOnce) {
  EngineZoneGuard zone(8);
  CCalendarLogic logic;
  const CCalendarSolarDate christmas{2024, 12, 25, 3};
  ASSERT_EQ(logic.LookupCacheEntries(), 0u);
  EXPECT_EQ(logic.CheckFestivalSolar(1, christmas), 1011);
  EXPECT_EQ(logic.LookupCacheEntries(), 1u);
  EXPECT_EQ(logic.CheckFestivalSolar(1, christmas), 1011);
  EXPECT_EQ(logic.LookupCacheEntries(), 1u);
  EXPECT_EQ(logic.CheckFestivalSolar(2, christmas), 3006);  // another language, another entry
  EXPECT_EQ(logic.LookupCacheEntries(), 2u);
  // dayOfWeek is not part of the key
  EXPECT_EQ(logic.CheckFestivalSolar(1, {2024, 12, 25, 0}), 1011);
  EXPECT_EQ(logic.LookupCacheEntries(), 2u);

  const CCalendarLunarDate first = logic.ConverterLunar({2024, 2, 10, 0});
  const CCalendarLunarDate again = logic.ConverterLunar({2024, 2, 10, 0});
  EXPECT_EQ(logic.LookupCacheEntries(), 3u);
  EXPECT_EQ(first.year, 2024);
  EXPECT_EQ(again.month, 1);
  EXPECT_EQ(again.day, 1);

  EXPECT_EQ(logic.Check24Sekki({2024, 2, 4, 0}), 2);
  EXPECT_EQ(logic.Check24Sekki({2024, 2, 4, 0}), 2);
  EXPECT_EQ(logic.LookupCacheEntries(), 4u);

  // The eve rule converts the date and the next day through the lunar cache.
  EXPECT_EQ(logic.CheckFestivalLunar(1, {2024, 2, 9, 0}), 20009);
  EXPECT_EQ(logic.LookupCacheEntries(), 6u);  // festival entry + 2024-02-09 (02-10 was cached)
  EXPECT_EQ(logic.CheckFestivalLunar(1, {2024, 2, 9, 0}), 20009);
  EXPECT_EQ(logic.LookupCacheEntries(), 6u);
}

// The zone follows the language; an answer cached at one offset is never served
// at another.
TEST(CalendarLogicLookup, LanguageSwitchChangesTheOffset) {
  EngineZoneGuard zone(kTimeZoneUnset);
  engine_test::TodayGuard today(2024, 4, 10);
  CCalendarLogic logic;

  logic.InitCalendarLogic(1);  // chs: 8
  CCalendarLunarDate lunar = logic.ConverterLunar(kNewMoonNearMidnight);
  EXPECT_EQ(lunar.month, 2);
  EXPECT_EQ(lunar.day, 1);
  EXPECT_EQ(logic.Check24Sekki({2024, 12, 6, 0}), 22);

  logic.InitCalendarLogic(2);  // kor: 9
  lunar = logic.ConverterLunar(kNewMoonNearMidnight);
  EXPECT_EQ(lunar.month, 1);
  EXPECT_EQ(lunar.day, 30);
  EXPECT_EQ(logic.Check24Sekki({2024, 12, 6, 0}), -1);
  EXPECT_EQ(logic.Check24Sekki({2024, 12, 7, 0}), 22);

  logic.InitCalendarLogic(4);  // cht: 8 again, served from the offset-8 entries
  lunar = logic.ConverterLunar(kNewMoonNearMidnight);
  EXPECT_EQ(lunar.month, 2);
  EXPECT_EQ(lunar.day, 1);

  logic.InitCalendarLogic(3);  // usa keeps the zone it finds
  EXPECT_EQ(g_mac_timezone, 8);
  EXPECT_EQ(logic.ConverterLunar(kNewMoonNearMidnight).day, 1);
}

// A look-up before any page was built works in the local offset, not in the
// "unset" marker.
TEST(CalendarLogicLookup, LookupBeforeTodayUsesTheLocalOffset) {
  moravin::test::ScopedTimeZone tz("EST5");  // UTC-5, no daylight saving
  EngineZoneGuard zone(kTimeZoneUnset);
  CCalendarLogic logic;
  const CCalendarLunarDate lunar = logic.ConverterLunar({2024, 2, 10, 0});
  EXPECT_EQ(g_mac_timezone, -5);
  const CCalendarLunarDate direct = CCalendarLunarConverter().Converter({2024, 2, 10, 0});
  EXPECT_EQ(lunar.year, direct.year);
  EXPECT_EQ(lunar.month, direct.month);
  EXPECT_EQ(lunar.day, direct.day);
  EXPECT_EQ(lunar.isLeap, direct.isLeap);
  // At UTC-5 the new moon of 2024-02-09 17:59 falls on the 9th: the 10th is day 2.
  EXPECT_EQ(lunar.day, 2);
}

TEST(CalendarLogicLookup, ExportsAnswerThroughTheEngineObject) {
  EngineZoneGuard zone(8);
  const CCalendarLunarDate lunar = ConverterLunarWithDate(CreateSolarDate(2023, 3, 22, 3));
  EXPECT_EQ(lunar.year, 2023);
  EXPECT_EQ(lunar.month, 2);
  EXPECT_EQ(lunar.day, 1);
  EXPECT_EQ(lunar.reserved, 0);
  EXPECT_EQ(lunar.isLeap, 1);
  EXPECT_EQ(Check24SekkiWithDate(CreateSolarDate(2024, 3, 20, 3)), 5);
  EXPECT_EQ(Check24SekkiWithDate(CreateSolarDate(2024, 3, 21, 4)), -1);
  EXPECT_EQ(CheckFestivalSolarWithLang(3, CreateSolarDate(2024, 3, 31, 0)), 4003);
  EXPECT_EQ(CheckFestivalLunarWithLang(1, CreateSolarDate(2024, 2, 10, 6)), 20000);
  EXPECT_EQ(CheckFestivalLunarWithLang(3, CreateSolarDate(2024, 2, 10, 6)), 0);
}

// The application calls the look-ups from its UI thread and its agenda worker;
// the engine lock keeps the shared caches whole.
TEST(CalendarLogicLookup, ExportsFromSeveralThreadsAgreeWithSerialAnswers) {
  EngineZoneGuard zone(8);
  constexpr int kDays = 90;
  const sys_days first = year{2031} / January / 1;
  std::vector<CCalendarLunarDate> expected(kDays);
  {
    CCalendarLogic serial;
    for (int i = 0; i < kDays; ++i) expected[i] = serial.ConverterLunar(lunar_fixture::solar(first + days{i}));
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kDays; ++k) {
        const int i = (k * 7 + t * 13) % kDays;  // each thread its own order
        const CCalendarSolarDate date = lunar_fixture::solar(first + days{i});
        const CCalendarLunarDate got = ConverterLunarWithDate(date);
        (void)CheckFestivalLunarWithLang(1 + t % 2, date);
        (void)Check24SekkiWithDate(date);
        if (got.month != expected[i].month || got.day != expected[i].day || got.isLeap != expected[i].isLeap) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Dates the calendar has no such day for are kept too (under their own key),
// once each, and answer what the computation gives for them.
TEST(CalendarLogicLookup, DatesOutsideTheMonthDaysAreKeptOnce) {
  EngineZoneGuard zone(8);
  CCalendarLogic logic;
  CCalendarLunarConverter converter;
  const CCalendarSolarDate kOdd[] = {{2024, 2, 30, 0}, {2024, 13, 1, 0}, {2024, 0, 0, 0}, {-5, 4, 40, 0}};
  for (const CCalendarSolarDate& d : kOdd) {
    const CCalendarLunarDate want = converter.Converter(d);
    for (int round = 0; round < 2; ++round) {
      const CCalendarLunarDate got = logic.ConverterLunar(d);
      EXPECT_EQ(got.year, want.year);
      EXPECT_EQ(got.month, want.month);
      EXPECT_EQ(got.day, want.day);
      EXPECT_EQ(got.isLeap, want.isLeap);
    }
  }
  EXPECT_EQ(logic.LookupCacheEntries(), std::size(kOdd));
}
