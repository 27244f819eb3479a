/*
 * Checks the texts that describe how an event repeats, ends and reminds, and the names of
 * countdown kinds, in several interface languages. The helpers are static and take their language
 * from LanguageService and their rest days from SharedPref, so both are shared state that a test
 * must set before it asks for a text. The fixture clears the rest-day keys and selects English
 * before each test, then undoes this afterwards; a test that switches language affects just the
 * calls after the switch. Every test runs once per zone listed at the end.
 */
#include "services/calendar/recurrence_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "res/language/language_service.h"
#include "services/calendar/countdown_helper.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using namespace std::chrono;

// Midnight at the start of the day, in local time; a date that does not exist is not caught here.
LocalDateTime on(int y, unsigned m, unsigned d) { return LocalDateTime(local_days(year(y) / month(m) / day(d))); }

// Weekdays run from 1 for Monday to 7 for Sunday, unlike the 0 for Sunday in the solar date model.
std::string breakDayKey(int weekday) { return "calendar_break_day_of_week_" + std::to_string(weekday); }

// Runs each test under two zones with a chosen interface language and the default rest days,
// and restores both afterwards.
class RepeatTexts : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    zone_.emplace(GetParam());
    previousLanguage_ = SharedPref::getCurrentLanguage();
    // A missing key means the default, Saturday and Sunday off, so values left in the box would
    // change the workday texts.
    for (int w = 1; w <= 7; ++w) SharedPref::box().remove(breakDayKey(w));
    useLanguage("en");
  }
  void TearDown() override {
    for (int w = 1; w <= 7; ++w) SharedPref::box().remove(breakDayKey(w));
    // The language service is a singleton, so without this the last language chosen would leak
    // into later tests.
    LanguageService::getInstance().updateLanguage(previousLanguage_);
    zone_.reset();
  }
  static void useLanguage(const std::string& key) { LanguageService::getInstance().updateLanguage(key); }

 private:
  // Optional so that SetUp can build it from the parameter and TearDown can end it at a fixed
  // point with reset().
  std::optional<test::ScopedTimeZone> zone_;
  std::string previousLanguage_;
};

// count is the interval of the custom kinds; without it the text carries no number. expected also
// labels the case in a failure.
struct TextCase {
  const char* language;
  LocalDateTime date;
  ERepeatType type;
  bool lunar;
  std::optional<int64_t> count;
  const char* expected;
};

// The date part depends on the kind: a weekday, a day of the month, or month and day. For
// monthlastday it is the length of the month, not the given day: 10 February gives 29 in 2024 and
// 28 in 2023. The lunar flag outranks both kind and count.
TEST_P(RepeatTexts, DescriptionsWithTheirDatePart) {
  const LocalDateTime wednesday = on(2024, 3, 20);
  const TextCase cases[] = {
      {"en", wednesday, ERepeatType::week, false, std::nullopt, "Week repeat(Wed)"},
      {"zh_CN", wednesday, ERepeatType::week, false, std::nullopt, "周重复(周三)"},
      {"en", wednesday, ERepeatType::month, false, std::nullopt, "Month repeat(20)"},
      {"en", on(2024, 2, 10), ERepeatType::monthlastday, false, std::nullopt, "Month last day(29)"},
      {"en", on(2023, 2, 10), ERepeatType::monthlastday, false, std::nullopt, "Month last day(28)"},
      {"en", wednesday, ERepeatType::season, false, std::nullopt, "Season repeat(Mar 20)"},
      {"en", wednesday, ERepeatType::year, false, std::nullopt, "Year repeat(Mar 20)"},
      {"zh_CN", wednesday, ERepeatType::year, false, std::nullopt, "年重复(3月20日)"},
      {"en", wednesday, ERepeatType::none, false, std::nullopt, "No repeat"},
      {"en", wednesday, ERepeatType::day, false, std::nullopt, "Day repeat"},
      {"en", wednesday, ERepeatType::legalworkday, false, std::nullopt, "Legal workday repeat"},
      {"en", wednesday, ERepeatType::ebbinghaus, false, std::nullopt, "Ebbinghaus memory curve"},
      {"en", wednesday, ERepeatType::customweek, false, 2, "Custom(2weeks)"},
      {"en", wednesday, ERepeatType::customday, false, 10, "Custom(10days)"},
      {"zh_CN", wednesday, ERepeatType::custommonth, false, 3, "自定义(3月)"},
      {"en", wednesday, ERepeatType::customyear, false, std::nullopt, "Custom"},
      // Lunar, whatever the kind: 2024-03-20 is the 11th day of the second lunar month.
      {"en", wednesday, ERepeatType::year, true, std::nullopt, "Lunar year repeat(二月十一)"},
      {"en", wednesday, ERepeatType::day, true, 2, "Lunar year repeat(二月十一)"},
      {"zh_CN", on(2023, 4, 19), ERepeatType::none, true, std::nullopt, "农历年重复(闰二月廿九)"},
      {"en", wednesday, static_cast<ERepeatType>(15), false, std::nullopt, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.expected);
    // The rows mix languages, so each one sets its own instead of relying on the row before.
    useLanguage(c.language);
    EXPECT_EQ(RecurrenceHelper::getRepeatTypeString(c.date, c.type, c.lunar, c.count), c.expected);
  }
}

// A stored true makes the weekday a rest day, false a working day. Writing false for key 6
// therefore adds Sat to the default five.
TEST_P(RepeatTexts, WorkDayTextFollowsTheRestDaySettings) {
  const LocalDateTime date = on(2024, 3, 20);
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeString(date, ERepeatType::workday, false, std::nullopt),
            "Workday repeat(Mon,Tue,Wed,Thu,Fri)");
  SharedPref::box().write(breakDayKey(6), false);
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeString(date, ERepeatType::workday, false, std::nullopt),
            "Workday repeat(Mon,Tue,Wed,Thu,Fri,Sat)");
  // With no working day left the list is empty but the parentheses remain.
  for (int w = 1; w <= 7; ++w) SharedPref::box().write(breakDayKey(w), true);
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeString(date, ERepeatType::workday, false, std::nullopt),
            "Workday repeat()");
  useLanguage("zh_CN");
  // These writes build on the seven above: only Monday and Sunday become working days again, and
  // they are listed in week order.
  SharedPref::box().write(breakDayKey(1), false);
  SharedPref::box().write(breakDayKey(7), false);
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeString(date, ERepeatType::workday, false, std::nullopt),
            "工作日重复(一,日)");
}

TEST_P(RepeatTexts, DescriptionsWithoutDateComeFromTheLanguageCodesTable) {
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeStringWithoutDate(ERepeatType::week, false, std::nullopt),
            "Week repeat");
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeStringWithoutDate(ERepeatType::workday, false, std::nullopt),
            "Workday repeat");
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeStringWithoutDate(ERepeatType::customweek, false, 2),
            "Custom(2weeks)");
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeStringWithoutDate(ERepeatType::custommonth, false, std::nullopt),
            "Custom");
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeStringWithoutDate(ERepeatType::month, true, std::nullopt),
            "Lunar year repeat");
  // A number with no text of its own gives an empty text, even though a count is passed.
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeStringWithoutDate(static_cast<ERepeatType>(12), false, 1), "");
  useLanguage("zh_TW");
  EXPECT_EQ(RecurrenceHelper::getRepeatTypeStringWithoutDate(ERepeatType::year, false, std::nullopt),
            "年重複");
  EXPECT_EQ(RecurrenceHelper::getStringTr("notifyRecurrenceLunarYear"), "農曆年重複");
  // A key the selected table lacks gives the empty text, not the key.
  EXPECT_EQ(RecurrenceHelper::getStringTr("noSuchKey"), "");
  useLanguage("en");
  EXPECT_EQ(RecurrenceHelper::getStringTr("userAgreementTitle"), "");
}

TEST_P(RepeatTexts, EndChoicesAndAdvanceReminders) {
  EXPECT_EQ(RecurrenceHelper::getEndTimes(), (std::vector<std::string>{"No Limit", "End Date", "Notify Count"}));

  // d counts days from the event, 0 for the same day and -2 for two days before; h and m are the
  // time of day, padded to two digits, so 9 and 5 show as 09:05. Several reminders are joined by a
  // comma without a blank.
  ReminderAdvance today;
  today.d = 0;
  today.h = 9;
  today.m = 5;
  ReminderAdvance twoDays;
  twoDays.d = -2;
  twoDays.h = 18;
  twoDays.m = 0;
  EXPECT_EQ(RecurrenceHelper::getAdvanceDays({}), "");
  EXPECT_EQ(RecurrenceHelper::getAdvanceDays({today}), "Today (09:05)");
  EXPECT_EQ(RecurrenceHelper::getAdvanceDays({today, twoDays}), "Today (09:05),2 days in advance (18:00)");
  useLanguage("zh_CN");
  EXPECT_EQ(RecurrenceHelper::getAdvanceDays({twoDays}), "提前2天 (18:00)");
}

TEST_P(RepeatTexts, CountdownKinds) {
  // Valid numbers run from 1 to 5; the neighbours 0 and 6 give no kind, and no kind gives an empty
  // name.
  EXPECT_EQ(CountdownHelper::getByValue(3), ECountdownType::memorial);
  EXPECT_EQ(CountdownHelper::getByValue(1), ECountdownType::custom);
  EXPECT_EQ(CountdownHelper::getByValue(5), ECountdownType::exam);
  EXPECT_EQ(CountdownHelper::getByValue(0), std::nullopt);
  EXPECT_EQ(CountdownHelper::getByValue(6), std::nullopt);
  EXPECT_EQ(CountdownHelper::getCountdownTypeString(std::nullopt), "");
  EXPECT_EQ(CountdownHelper::getCountdownTypeString(ECountdownType::custom), "Default");
  EXPECT_EQ(CountdownHelper::getCountdownTypeString(ECountdownType::exam), "Exam");
  useLanguage("zh_CN");
  EXPECT_EQ(CountdownHelper::getCountdownTypeString(ECountdownType::exam), "考试");
}

// One zone lies east of UTC and one west, so a detour through UTC would show a neighbouring day in
// one of them. Midnight on 20 March in Shanghai is still 19 March in UTC, and midnight UTC on 20
// March is still the 19th in New York.
INSTANTIATE_TEST_SUITE_P(Zones, RepeatTexts, testing::Values("Asia/Shanghai", "America/New_York"));

}  // namespace
}  // namespace moravin
