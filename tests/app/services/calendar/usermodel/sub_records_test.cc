// The JSON sub-records of events and notes: reminders in their legacy, JSON and URL-encoded
// forms, advances, extras with their date sets, note colours, the rule map and the enums.
#include <gtest/gtest.h>

#include <string>

#include "services/calendar/usermodel/e_repeat_type.h"
#include "services/calendar/usermodel/e_week.h"
#include "services/calendar/usermodel/event_info.h"
#include "services/calendar/usermodel/note_info.h"
#include "services/calendar/usermodel/recurrence.h"
#include "services/calendar/usermodel/reminder.h"
#include "services/calendar/usermodel/reminder_ex.h"
#include "services/calendar/usermodel/rrule.h"

namespace moravin {
namespace {

// A row gives the input text and what is expected of it; nullopt for h or m means that the value
// reads as absent, not as 0.
struct ReminderCase {
  const char* name;
  const char* text;
  std::optional<int64_t> h;
  std::optional<int64_t> m;
  std::vector<int64_t> days;  // d of each advance; empty means no list
};

// The sign of d depends on the form: the legacy text keeps it, so +2 stays 2, while JSON forces it
// negative, so 3 and -3 both become -3. In JSON a value of the wrong type does not fail the
// record: h and m turn absent, and a d that is text becomes 0.
const ReminderCase kReminders[] = {
    {"legacy form keeps d as written", "P-1DT9H30M0S", 9, 30, {-1}},
    {"legacy with plus signs", "P+2DT+8H+0M+0S", 8, 0, {2}},
    {"json, d is made negative", R"({"h":9,"m":5,"list":[{"d":3,"h":8,"m":0},{"d":-3,"h":8,"m":0}]})", 9, 5,
     {-3, -3}},
    {"url-encoded json", "%7B%22h%22%3A7%2C%22m%22%3A15%2C%22list%22%3A%5B%7B%22d%22%3A0%2C%22h%22%3A7%2C%22m%22%3A0%7D%5D%7D",
     7, 15, {0}},
    {"no list", R"({"h":9,"m":0})", 9, 0, {}},
    {"empty list", R"({"h":9,"m":0,"list":[]})", 9, 0, {}},
    {"not readable", "P1D", std::nullopt, std::nullopt, {}},
    {"bad escape", "%zz", std::nullopt, std::nullopt, {}},
    {"numbers of other types read as absent", R"({"h":"9","m":1.5,"list":[{"d":"x","h":8}]})", std::nullopt,
     std::nullopt, {0}},
};

TEST(ReminderEx, ParsesEveryForm) {
  for (const auto& c : kReminders) {
    SCOPED_TRACE(c.name);
    const ReminderEx r = ReminderEx::parse(c.text);
    EXPECT_EQ(r.h, c.h);
    EXPECT_EQ(r.m, c.m);
    // A missing list and an empty one are both expected as no list, and the row ends here before
    // the list is dereferenced.
    if (c.days.empty()) {
      EXPECT_FALSE(r.list.has_value());
      continue;
    }
    ASSERT_TRUE(r.list.has_value());
    ASSERT_EQ(r.list->size(), c.days.size());
    for (size_t i = 0; i < c.days.size(); ++i) EXPECT_EQ((*r.list)[i].d, c.days[i]);
  }
}

// Shows that a positive d is written back as negative, and that make() produces the legacy form,
// which parse() reads without touching the sign: -2 returns as -2.
TEST(ReminderEx, JsonFormsRoundTrip) {
  const ReminderEx r = ReminderEx::parse(R"({"h":9,"m":5,"list":[{"d":1,"h":8,"m":0,"c":true}]})");
  EXPECT_EQ(r.toJson().dump(), R"({"h":9,"m":5,"list":[{"d":-1,"h":8,"m":0,"c":true}]})");
  EXPECT_EQ(ReminderEx{}.toJson().dump(), R"({"h":null,"m":null,"list":null})");
  EXPECT_EQ((Reminder{-1, 9, 0, 0}.make()), "P-1DT9H0M0S");
  EXPECT_EQ((ReminderEx::parse(Reminder{-2, 7, 45, 0}.make()).list->front().d), -2);
}

// The fourth field is left out of the comparison, so the same day and time count as equal whether
// or not the flag is set; a single minute of difference does not.
TEST(ReminderAdvance, EqualityIgnoresTheCustomFlag) {
  ReminderAdvance a{-1, 8, 0, true};
  ReminderAdvance b{-1, 8, 0, std::nullopt};
  EXPECT_EQ(a, b);
  b.m = 1;
  EXPECT_NE(a, b);
}

TEST(ReminderAdvance, MakeText) {
  // Stands in for the interface texts. An unknown key comes back unchanged, so a wrong lookup
  // would show up in the result.
  const auto english = [](std::string_view key) -> std::string {
    if (key == "notifyToday") return "Today";
    if (key == "notifyAdvance") return "%d days in advance";
    if (key == "notifyAdvance_one") return "%d day in advance";
    return std::string(key);
  };
  EXPECT_EQ((ReminderAdvance{0, 9, 5, {}}).makeText(english), "Today (09:05)");
  // The stored d is negative, but the text shows its size: -2 fills the template with 2, and -1
  // picks the separate singular key.
  EXPECT_EQ((ReminderAdvance{-2, 9, 5, {}}).makeText(english), "2 days in advance (09:05)");
  EXPECT_EQ((ReminderAdvance{-1, 9, 5, {}}).makeText(english), "1 day in advance (09:05)");
  // A day's own name stands for the advance on that day only.
  EXPECT_EQ((ReminderAdvance{0, 0, 0, {}}).makeText(english, "03-21.Thu"), "03-21.Thu (00:00)");
  EXPECT_EQ((ReminderAdvance{-1, 0, 0, {}}).makeText(english, "03-21.Thu"), "1 day in advance (00:00)");
  // A broken template is shown as it stands instead of being filled.
  const auto broken = [](std::string_view) -> std::string { return "%s%s days"; };
  EXPECT_EQ((ReminderAdvance{-2, 9, 5, {}}).makeText(broken), "%s%s days (09:05)");
}

// Dates come in with dashes and are stored without them, joined by commas in the order of adding.
// Adding a date twice has no effect, and removing the first of two leaves no stray comma.
TEST(EventInfo, CompletedAndDeletedDates) {
  EventInfo info;
  info.addCompleteDate("2024-03-05");
  EXPECT_EQ(info.CMPEDATE, "20240305");
  info.addCompleteDate("2024-03-07");
  info.addCompleteDate("2024-03-05");
  EXPECT_EQ(info.CMPEDATE, "20240305,20240307");
  EXPECT_TRUE(info.isCompleteDate("2024-03-07"));
  EXPECT_FALSE(info.isCompleteDate(""));
  info.removeCompleteDate("2024-03-05");
  EXPECT_EQ(info.CMPEDATE, "20240307");
  info.addDeleteDate("2024-04-01");
  EXPECT_EQ(info.DELDATE, "20240401");
  EXPECT_EQ(info.toJson().dump(), R"({"CMPEDATE":"20240307","DELDATE":"20240401"})");
}

// A numeric SYSHASH is turned into text, while COUNTDOWNTYPE as text fails the whole record. The
// two init calls come before the date lists are read; an empty CMPEDATE gives an empty list, not a
// list with one empty date. Keys are written in a fixed order, whatever the order of the input.
TEST(EventInfo, FromJson) {
  auto map = nlohmann::ordered_json::parse(
      R"({"SYSHASH":12345,"COUNTDOWNTYPE":3,"NOTIFYWECHAT":true,"DELDATE":"20240101,20240102","CMPEDATE":""})");
  auto info = EventInfo::fromJson(map);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->SYSHASH, "12345");
  info->initDeleteDate();
  info->initCompleteDate();
  EXPECT_EQ(info->deleteDates(), (std::vector<std::string>{"20240101", "20240102"}));
  EXPECT_TRUE(info->completeDates().empty());
  EXPECT_EQ(info->toJson().dump(),
            R"({"CMPEDATE":"","DELDATE":"20240101,20240102","NOTIFYWECHAT":true,"COUNTDOWNTYPE":3,"SYSHASH":"12345"})");
  EXPECT_FALSE(EventInfo::fromJson(nlohmann::ordered_json::parse(R"({"COUNTDOWNTYPE":"3"})")).has_value());
}

// makeInfo leaves out an empty colour. A failed parse, from broken text or a colour of the wrong
// type, keeps the earlier colours instead of clearing them.
TEST(NoteInfo, ColoursAndFailures) {
  EXPECT_EQ(NoteInfo::makeInfo("112233", ""), R"({"bgColor":"112233"})");
  NoteInfo info;
  info.parse(R"({"bgColor":"112233","textColor":"445566"})");
  EXPECT_EQ(info.bgColor, "112233");
  EXPECT_EQ(info.textColor, "445566");
  info.parse("not json");
  EXPECT_EQ(info.bgColor, "112233");  // kept
  info.parse(R"({"bgColor":5})");
  EXPECT_EQ(info.bgColor, "112233");
}

// LUNARFREQ is written even when it is null, unlike the other unset fields, which are omitted.
TEST(RRULE, JsonForm) {
  RRULE weekly;
  weekly.FREQ = "WEEKLY";
  weekly.BYWEEK = "MO";
  EXPECT_EQ(weekly.toJson().dump(), R"({"FREQ":"WEEKLY","LUNARFREQ":null,"BYWEEK":"MO"})");
  // Filled by position, so the order of the members matters; the four numbers differ, and a swap
  // would show in the text.
  RRULE all{"CUSTOMDAY", "", 5, "TU", 6, 3, 2, "20240331T235959"};
  EXPECT_EQ(all.toJson().dump(),
            R"({"FREQ":"CUSTOMDAY","LUNARFREQ":"","BYMONTHDAY":5,"BYWEEK":"TU","BYMONTH":6,"COUNT":3,"CUSTOMCOUNT":2,"UNTIL":"20240331T235959"})");
  EXPECT_EQ(RRULE::fromJson(all.toJson()), all);
  EXPECT_EQ(Recurrence{}.toJson().dump(), R"({"RRULE":null})");
  // A map without RRULE is not a failure: it gives a default rule.
  const auto empty = Recurrence::fromJson(nlohmann::ordered_json::object());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->rule, RRULE{});
}

// Lookups match case exactly and fall back to none or Sunday. With several weekdays the text order
// does not decide: "TU,MO" gives Monday. Weekday numbers start at 0 for Sunday, and 99 falls back
// to Sunday as well.
TEST(Enums, TextLookups) {
  EXPECT_EQ(string2ERepeat("DAILY"), ERepeatType::day);
  EXPECT_EQ(string2ERepeat("daily"), ERepeatType::none);
  EXPECT_EQ(string2ERepeat("EBBINGHAUS"), ERepeatType::ebbinghaus);
  EXPECT_EQ(static_cast<int>(ERepeatType::legalworkday), 20);
  EXPECT_EQ(toString(ERepeatType::customweek), "ERepeatType.customweek");
  for (ERepeatType t : kAllRepeatTypes) EXPECT_EQ(string2ERepeat(freqText(t)), t);
  EXPECT_EQ(string2Eweek("TU,MO"), EWeek::MO);
  EXPECT_EQ(string2Eweek("FR"), EWeek::FR);
  EXPECT_EQ(string2Eweek("xx"), EWeek::SU);
  EXPECT_EQ(weekday2Eweek(0), EWeek::SU);
  EXPECT_EQ(weekday2Eweek(6), EWeek::SA);
  EXPECT_EQ(weekday2Eweek(99), EWeek::SU);
}

}  // namespace
}  // namespace moravin
