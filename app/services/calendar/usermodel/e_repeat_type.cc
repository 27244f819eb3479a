/*
 * Translates repeat kinds to and from their FREQ and name texts through one constant table.
 * Look-ups by kind use a linear search with the none row as fallback, and the reverse look-up
 * scans the FREQ column and also ends in none. Nothing here is mutable, and the returned views
 * point at string literals, so they stay valid for the whole run.
 */
#include "services/calendar/usermodel/e_repeat_type.h"

namespace moravin {

namespace {

struct RepeatTypeText {
  ERepeatType type;
  std::string_view name;
  std::string_view freq;
};

constexpr std::array<RepeatTypeText, 14> kTexts = {{
    {ERepeatType::none, "none", "NONE"},
    {ERepeatType::day, "day", "DAILY"},
    {ERepeatType::week, "week", "WEEKLY"},
    {ERepeatType::month, "month", "MONTHLY"},
    {ERepeatType::year, "year", "YEARLY"},
    {ERepeatType::workday, "workday", "WORKDAYLY"},
    {ERepeatType::monthlastday, "monthlastday", "MONTHLASTDAYLY"},
    {ERepeatType::season, "season", "SEASONLY"},
    {ERepeatType::customday, "customday", "CUSTOMDAY"},
    {ERepeatType::customweek, "customweek", "CUSTOMWEEK"},
    {ERepeatType::custommonth, "custommonth", "CUSTOMMONTH"},
    {ERepeatType::customyear, "customyear", "CUSTOMYEAR"},
    {ERepeatType::legalworkday, "legalworkday", "LEGALWORKDAYLY"},
    {ERepeatType::ebbinghaus, "ebbinghaus", "EBBINGHAUS"},
}};

const RepeatTypeText& textsOf(ERepeatType type) {
  for (const auto& t : kTexts) {
    if (t.type == type) return t;
  }
  // Row 0 must stay the none row: a number outside the enum, such as a cast 15, gets its texts.
  return kTexts[0];
}

}  // namespace

std::string_view freqText(ERepeatType type) { return textsOf(type).freq; }

std::string_view repeatTypeName(ERepeatType type) { return textsOf(type).name; }

ERepeatType string2ERepeat(std::string_view text) {
  for (const auto& t : kTexts) {
    if (t.freq == text) return t.type;
  }
  return ERepeatType::none;
}

std::string toString(ERepeatType type) {
  return "ERepeatType." + std::string(repeatTypeName(type));
}

}  // namespace moravin
