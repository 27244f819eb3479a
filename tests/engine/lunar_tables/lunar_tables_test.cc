// Every day 1901-2100: the year tables answer exactly what the per-date
// computation gives, and the engine agrees with the application's table-based
// converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/calendar_logic.h"
#include "engine/calendar_lunar_solar_terms.h"
#include "engine/calendar_platform_api.h"
#include "engine/engine_zone_guard.h"
#include "engine/lunar_fixture.h"
#include "support/scoped_time_zone.h"
#include "utils/solarlunar/lunar_solar_converter.h"

using namespace std::chrono;

namespace {

const sys_days kFirst = year{1901} / January / 1;
const sys_days kLast = year{2100} / December / 31;

// 2026-07-01 12:00 UTC: summer time in New York.
std::time_t summerNoon() { return sys_seconds{sys_days{year{2026} / July / 1} + hours{12}}.time_since_epoch().count(); }

std::string lunarText(const CCalendarLunarDate& d) {
  return std::to_string(d.year) + "/" + (d.isLeap ? "leap " : "") + std::to_string(d.month) + "/" +
         std::to_string(d.day);
}

// The zone a test runs at: a fixed offset, or the local offset of a zone with
// summer time as the engine fixes it on first use.
struct Zone {
  const char* name;
  int32_t hours;       // kTimeZoneUnset: resolved from tz
  const char* tz;
  int32_t expected;    // the offset the engine must end up with
};

// Converter's answer for every day of [kFirst, kLast] at the current offset. The
// per-date computation reads nothing but the offset, so the days are shared out
// over a few threads; the tables are only ever touched on this one.
std::vector<CCalendarLunarDate> perDateAnswers(const CCalendarLunarConverter& converter) {
  const auto total = static_cast<size_t>((kLast - kFirst).count() + 1);
  std::vector<CCalendarLunarDate> out(total);
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (size_t i = w; i < total; i += workers) {
        out[i] = converter.Converter(lunar_fixture::solar(kFirst + days{static_cast<int64_t>(i)}));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return out;
}

}  // namespace

// The tables of one object serve all three offsets in turn, so an answer kept
// for one offset and given at another would show here.
TEST(LunarYearTables, AnswerExactlyWhatThePerDateComputationGives) {
  const Zone kZones[] = {
      {"offset 8", 8, nullptr, 8},
      {"offset 9", 9, nullptr, 9},
      {"New York in summer", kTimeZoneUnset, "America/New_York", -4},
  };
  CCalendarLunarSolarTerms tables;
  const CCalendarLunarConverter perDate;
  for (const Zone& zone : kZones) {
    SCOPED_TRACE(zone.name);
    std::optional<moravin::test::ScopedTimeZone> tz;
    if (zone.tz) tz.emplace(zone.tz);
    EngineZoneGuard guard(zone.hours);
    CalendarPlatformApi::SetNowSource(&summerNoon);
    CalendarPlatformApi::ResolveTimeZone();
    CalendarPlatformApi::SetNowSource(nullptr);
    ASSERT_EQ(g_mac_timezone, zone.expected);

    int lunarMismatches = 0;
    int termMismatches = 0;
    int termDays = 0;
    int shownYear = 0;
    tag24SekkiResult yearTerms;
    CCalendarLunarSolarTerms termsOfYear;  // per-date arithmetic, nothing kept
    const std::vector<CCalendarLunarDate> answers = perDateAnswers(perDate);
    for (sys_days d = kFirst; d <= kLast; d += days{1}) {
      const CCalendarSolarDate s = lunar_fixture::solar(d);
      const CCalendarLunarDate want = answers[static_cast<size_t>((d - kFirst).count())];
      const CCalendarLunarDate got = tables.ConverterFromTables(s);
      if (lunarText(want) != lunarText(got) && ++lunarMismatches <= 5) {
        ADD_FAILURE() << lunar_fixture::text(d) << ": per date " << lunarText(want) << ", tables " << lunarText(got);
      }
      // The per-date term check computes the year's 24 terms and looks for the
      // date among them; the year is computed afresh once per year here.
      if (s.year != shownYear) {
        ASSERT_TRUE(termsOfYear._GetSekkiByYear(s.year, &yearTerms) || s.year > CCalendarLunarSolarTerms::kLastYear);
        shownYear = s.year;
      }
      ESolarKyureki24 wantTerm = -1;
      if (s.year <= CCalendarLunarSolarTerms::kLastYear) {
        for (const tag24SekkiItem& item : yearTerms.items) {
          if (item.month == s.month && item.day == s.day) wantTerm = item.index;
        }
      }
      if (wantTerm >= 0) ++termDays;
      const ESolarKyureki24 gotTerm = tables.Check24SekkiFromTables(s.year, s.month, s.day);
      if (wantTerm != gotTerm && ++termMismatches <= 5) {
        ADD_FAILURE() << lunar_fixture::text(d) << ": term per date " << wantTerm << ", tables " << gotTerm;
      }
    }
    EXPECT_EQ(lunarMismatches, 0);
    EXPECT_EQ(termMismatches, 0);
    EXPECT_EQ(termDays, 199 * 24);  // every term of 1901-2099 found on some day
  }
  // One entry per solstice year and per term year at each of the three offsets.
  EXPECT_EQ(tables.SuiTableEntries(), 3u * 201u);
  EXPECT_EQ(tables.TermTableEntries(), 3u * 199u);
}

// The engine (through its memoised look-up) and the table-based converter the
// repeat rules use agree on every day both cover, apart from the months whose
// new moon the series places on the other side of midnight.
TEST(LunarYearTables, EngineAgreesWithTheTableConverter) {
  const std::vector<std::string> kSeriesMonths = {"1914-11-17", "1914-12-17", "1916-02-03", "1916-03-04",
                                                  "1920-11-10", "1920-12-10", "2089-09-04", "2089-10-04",
                                                  "2097-08-07", "2097-09-06"};
  // Days of the listed months, found through the reference month list.
  std::vector<std::pair<sys_days, sys_days>> skipped;
  const std::vector<lunar_fixture::Month> months = lunar_fixture::months();
  for (const lunar_fixture::Month& m : months) {
    for (const std::string& start : kSeriesMonths) {
      if (lunar_fixture::text(m.start) == start) skipped.emplace_back(m.start, m.start + days{m.days});
    }
  }
  ASSERT_EQ(skipped.size(), kSeriesMonths.size());

  EngineZoneGuard zone(8);
  CCalendarLogic engine;
  int compared = 0;
  int skippedDays = 0;
  int mismatches = 0;
  for (sys_days d = kFirst; d <= kLast; d += days{1}) {
    bool skip = false;
    for (const auto& [from, to] : skipped) skip = skip || (d >= from && d < to);
    if (skip) {
      ++skippedDays;
      continue;
    }
    const CCalendarLunarDate e = engine.ConverterLunar(lunar_fixture::solar(d));
    const std::optional<moravin::Lunar> t = moravin::LunarSolarConverter::solarToLunar(year_month_day{d});
    ASSERT_TRUE(t.has_value()) << lunar_fixture::text(d);
    ++compared;
    if ((e.year != t->lunarYear() || e.month != t->lunarMonth() || e.day != t->lunarDay() ||
         (e.isLeap != 0) != t->isLeap()) &&
        ++mismatches <= 5) {
      ADD_FAILURE() << lunar_fixture::text(d) << ": engine " << lunarText(e) << ", tables " << t->lunarYear() << "/"
                    << (t->isLeap() ? "leap " : "") << t->lunarMonth() << "/" << t->lunarDay();
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(compared + skippedDays, (kLast - kFirst).count() + 1);
  EXPECT_EQ(skippedDays, 297);  // the ten listed months
}
