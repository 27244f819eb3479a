// The engine binding over a stand-in engine: look-up by export name at first use, errors
// that name what is missing and are retried, the page read sequence, the option key and
// the tracked time zone.
#include "orlenta/orlenta.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_orlenta.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using test::FakeOrlenta;

// The fake is declared before the binding because members are built in that order and binding_'s
// initialiser already calls fake_.symbols(). Reversing the two would call into an unconstructed
// fake.
class OrlentaTest : public ::testing::Test {
 protected:
  FakeOrlenta fake_;
  Orlenta binding_{fake_.symbols()};
};

TEST_F(OrlentaTest, ResolvesEachEntryByNameOnceAtItsFirstCall) {
  // This check has to come first and use empty(), because the subscripts further down insert a
  // zero entry for a name that is not there yet.
  EXPECT_TRUE(fake_.lookups.empty()) << "nothing is looked up before the first call";
  (void)binding_.getContentRows();
  (void)binding_.getContentRows();
  (void)binding_.getContentRows();
  EXPECT_EQ(fake_.lookups["GetContentRows"], 1);
  EXPECT_EQ(fake_.calls["GetContentRows"], 3);
  // count() asks without inserting, so the check does not itself create the entry it wants absent.
  EXPECT_EQ(fake_.lookups.count("GetContentColumns"), 0u) << "an entry never called is never looked up";
}

TEST_F(OrlentaTest, MissingExportFailsOnlyItsEntryNamingItAndIsLookedUpAgain) {
  // Only one name is withheld, so createSolarDate and converterLunarWithDate still resolve and
  // show that a failure stays with its own entry.
  fake_.missingExports = {"Check24SekkiWithDate"};
  const ZqcSolarDateRaw date = binding_.createSolarDate(2024, 2, 4, 0);
  try {
    (void)binding_.check24SekkiWithDate(date);
    FAIL() << "a missing export must fail its call";
  } catch (const OrlentaError& e) {
    EXPECT_NE(std::string(e.what()).find("Check24SekkiWithDate"), std::string::npos) << e.what();
  }
  EXPECT_NO_THROW((void)binding_.converterLunarWithDate(date)) << "other entries are unaffected";
  EXPECT_THROW((void)binding_.check24SekkiWithDate(date), OrlentaError);
  // Two failed calls make two look-ups, so a failure is not remembered. Once the export is there,
  // the third call looks it up again, succeeds and brings the count to 3.
  EXPECT_EQ(fake_.lookups["Check24SekkiWithDate"], 2) << "a failed look-up is tried again";

  fake_.missingExports.clear();
  fake_.solarTerms["2024-02-04"] = 2;
  EXPECT_EQ(binding_.check24SekkiWithDate(date), 2);
  EXPECT_EQ(fake_.lookups["Check24SekkiWithDate"], 3);
}

// A binding built on a null symbol source can still be constructed; the error comes at the call,
// for an entry returning nothing as well as for one returning a value.
TEST_F(OrlentaTest, NoEngineAtAllFailsEveryCall) {
  Orlenta none(nullptr);
  EXPECT_THROW(none.initCalendarLogicDt(1), OrlentaError);
  EXPECT_THROW((void)none.getConfigKey(), OrlentaError);
}

TEST_F(OrlentaTest, ReadsAPageInTheFixedSequence) {
  // The column setting is written straight into the fake rather than through the binding, because
  // the whole call log is compared at the end.
  fake_.dispMonth = 3;
  const Orlenta::Page page = binding_.readPage(1);
  ASSERT_EQ(page.rows, 5) << "April 2024 from Monday spans five weeks";
  ASSERT_EQ(page.columns, 7);
  EXPECT_EQ(page.offset, 1);
  EXPECT_EQ(page.date.year, 2024);
  EXPECT_EQ(page.date.month, 4);
  EXPECT_EQ(page.date.day, 7) << "today's day in the shown month";
  ASSERT_EQ(page.cells.size(), 35u);
  EXPECT_EQ(page.cells[0].day, 1);
  // April 2024 begins on a Monday, so cell 0 is 1 April. The month's 30 days fill cells 0 to 29,
  // and cells 30 to 34 are 1 to 5 May.
  EXPECT_EQ(page.cells[34].month, 5);
  EXPECT_EQ(page.weekNumbers.size(), 5u);

  std::vector<std::string> expected = {"GotoTodayOffset(1)", "GetContentRows()", "GetContentColumns()",
                                       "GetContentDate()"};
  // Each row is read as its seven cells and then its week number, so five rows add 40 entries to
  // the four opening calls.
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 7; ++column) {
      expected.push_back("GetContentItem(" + std::to_string(row) + "," + std::to_string(column) + ")");
    }
    expected.push_back("GetWeekNumberItemWithIndex(" + std::to_string(row) + ")");
  }
  // Comparing the complete log catches an extra, missing or reordered call, which the page's
  // contents alone might not reveal.
  EXPECT_EQ(fake_.log, expected);
}

// Out-of-range requests and impossible dates are not rejected or corrected by the binding; callers
// get whatever record the engine gives and must check it themselves.
TEST_F(OrlentaTest, PassesEngineRecordsOnUnchanged) {
  binding_.gotoTodayOffset(0);
  // Row 99 lies outside the page. The answer is a filler record with type 1, week number -1 and a
  // zero year, not an exception.
  const ZqcCellRaw outside = binding_.getContentItem(99, 0);
  EXPECT_EQ(outside.type, 1);
  EXPECT_EQ(outside.weekNumber, -1);
  EXPECT_EQ(outside.year, 0);
  const ZqcWeekNumberRaw noRow = binding_.getWeekNumberItemWithIndex(99);
  EXPECT_EQ(noRow.startWeek, 0);
  EXPECT_EQ(noRow.endWeek, 0);
  EXPECT_EQ(noRow.rowSpan, 0);

  const ZqcSolarDateRaw odd = binding_.createSolarDate(2024, 13, 40, 9);
  EXPECT_EQ(odd.month, 13);
  EXPECT_EQ(odd.day, 40);
  EXPECT_EQ(odd.dayOfWeek, 9);
  // The impossible date is still handed to the engine, and -1 is the answer for a date with no
  // solar term.
  EXPECT_EQ(binding_.check24SekkiWithDate(odd), -1);
}

TEST_F(OrlentaTest, OptionKeyIsCopiedOutAndANullKeyIsAnError) {
  EXPECT_EQ(binding_.getConfigKey(), "1-5-1-1-1-1-1-1-(1-0-0-0-0-0-1)-0");
  // The row limit is the second field of the key, so raising it from 5 to 6 changes that field and
  // leaves the rest alone.
  binding_.setMaxRow(6);
  EXPECT_EQ(binding_.getConfigKey(), "1-6-1-1-1-1-1-1-(1-0-0-0-0-0-1)-0");
  // A null key has to be caught before it becomes a std::string, since building one from a null
  // pointer is undefined behaviour.
  fake_.configKeyIsNull = true;
  EXPECT_THROW((void)binding_.getConfigKey(), OrlentaError);
}

TEST_F(OrlentaTest, TracksTheZoneTheEngineWorksIn) {
  const test::ScopedTimeZone zone("America/New_York");
  // The fixture's binding_ was built before the zone was switched, so a new one is made inside the
  // New York scope.
  Orlenta fresh(fake_.symbols());
  const int local = fresh.engineZone();
  // New York is five hours behind UTC in winter and four in summer; both are accepted because the
  // result depends on the day the test runs.
  EXPECT_TRUE(local == -5 || local == -4) << local;
  fresh.initCalendarLogicDt(Orlenta::kLanguageUsa);
  EXPECT_EQ(fresh.engineZone(), local) << "usa fixes an unset zone from the local offset";
  // The order of these calls matters: cht sets 8, the following usa leaves that 8 in place, and
  // kor then replaces it with 9. With usa directly after the start, the local offset stays
  // instead.
  fresh.initCalendarLogicDt(Orlenta::kLanguageCht);
  EXPECT_EQ(fresh.engineZone(), 8);
  fresh.initCalendarLogicDt(Orlenta::kLanguageUsa);
  EXPECT_EQ(fresh.engineZone(), 8) << "usa keeps the zone set before";
  fresh.initCalendarLogicDt(Orlenta::kLanguageKor);
  EXPECT_EQ(fresh.engineZone(), 9);
}

// Two threads reading different pages: the lock spans each whole sequence, so no page
// ever mixes cells of the other.
TEST_F(OrlentaTest, PageReadsOfTwoThreadsNeverInterleave) {
  constexpr int kRounds = 300;
  // Both expected pages are generated before the second thread starts, so the readers only compare
  // against fixed data.
  const FakeOrlenta::Page near = fake_.generate(0);
  const FakeOrlenta::Page far = fake_.generate(7);
  // The threads only count mismatches; the single assertion runs on the main thread after the
  // join.
  std::atomic<int> mixed{0};
  const auto reader = [&](int offset, const FakeOrlenta::Page& expected) {
    for (int i = 0; i < kRounds; ++i) {
      const Orlenta::Page page = binding_.readPage(offset);
      // An empty page counts as mixed, and testing for it first keeps the accesses to the first
      // and last cell valid. Those two corners stand for the page: a switch to the other offset
      // midway would show in the last cell.
      if (page.cells.empty() || page.cells[0].day != expected.rows[0][0].day ||
          page.cells[0].month != expected.rows[0][0].month ||
          page.cells.back().day != expected.rows.back().back().day) {
        ++mixed;
      }
      (void)binding_.converterLunarWithDate(binding_.createSolarDate(2024, 1 + i % 12, 1, 0));
    }
  };
  // std::thread copies its arguments, so cref passes the expected page by reference. The reader
  // also captures locals by reference, which is why the join must come before they go out of
  // scope.
  std::thread other(reader, 7, std::cref(far));
  reader(0, near);
  other.join();
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
}  // namespace moravin
