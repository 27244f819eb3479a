#include "services/calendar/event_date_query.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "services/calendar/record_stamp.h"
#include "services/calendar/usermodel/e_week.h"
#include "storage/hive_db/hive_key.h"
#include "utils/date_util/date_time_util.h"
#include "utils/date_util/workday_tables.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

namespace {

using namespace std::chrono;
using Candidates = std::vector<const std::shared_ptr<EventTable>*>;
const std::string kNoText;

// The interval of a custom cache key; none unless the whole key is a number of at least 1.
std::optional<int64_t> customInterval(std::string_view key) {
  int64_t n = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), n);
  if (error != std::errc() || end != key.data() + key.size() || n < 1) return std::nullopt;
  return n;
}

bool listed(const std::vector<std::string>& dates, std::string_view date) {
  return std::find(dates.begin(), dates.end(), date) != dates.end();
}

local_days startDay(const EventTable& event) { return floor<days>(event.startDate(/*force=*/false)); }

// A civil date as a DateTime at 00:00 UTC (see run()).
DateTime civil(year_month_day date) {
  return DateTime::utc(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

local_days mondayOf(local_days day) { return day - days{weekday{day}.iso_encoding() - 1}; }

// One group of events with the key it is sorted by, computed once before sorting.
struct Keyed {
  const std::shared_ptr<EventTable>* event = nullptr;
  const std::string* text = nullptr;  // normal events and countdowns: the text of the line
  std::string parsed;                 // that text when no memo holds it
  bool astral = false;                // the text holds a character beyond U+FFFF
  int64_t minutes = 0;                // reminders: the reminder time of day
};

// Texts compare by UTF-16 code units. Between texts of the basic plane that is the byte
// order of their UTF-8 (a plain memcmp); only a character beyond U+FFFF, a surrogate
// pair in UTF-16, can order differently.
bool textBefore(const Keyed& a, const Keyed& b) {
  if (!a.astral && !b.astral) return *a.text < *b.text;
  return compareUtf16(*a.text, *b.text) < 0;
}

bool hasAstral(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; });
}

// Points `keyed` at the text of the event's line: the memo's copy when it has one (made
// when missing), else a text parsed into `keyed` itself. The memo is only ever added to
// during a query, so the pointers stay valid until the query ends.
void setLineText(Keyed& keyed, const EventTable& event, EventDateQuery::LineTexts* known) {
  const std::string& content = event.ev_content ? *event.ev_content : kNoText;
  if (known != nullptr) {
    auto it = known->find(content);
    if (it == known->end()) {
      MarkDown line;
      line.parse(content);
      it = known->emplace(content, std::move(line.text)).first;
    }
    keyed.text = &it->second;
  } else {
    MarkDown line;
    line.parse(content);
    keyed.parsed = std::move(line.text);
    keyed.text = &keyed.parsed;
  }
}

int64_t reminderMinutes(const EventTable& event) {
  if (!event.reminder) return 0;
  return event.reminder->h.value_or(0) * 60 + event.reminder->m.value_or(0);
}

}  // namespace

std::vector<std::shared_ptr<EventTable>> EventDateQuery::run(year_month_day date, int64_t subUid,
                                                             const EventMap& mapEvent, const EventIndex& index,
                                                             const Rules& rules) {
  if (!date.ok()) return {};
  const local_days day{date};
  const LocalDateTime atMidnight{day};
  const auto dayNumber = day.time_since_epoch().count();
  // The work-day, month-end, review-day and custom tests read calendar fields only, so the
  // dates are handed over as UTC values: the same fields, without a time-zone look-up each.
  const DateTime dayStart = civil(date);
  const std::string occurrence = RecordStamp::compactDay(date);
  const unsigned dom = static_cast<unsigned>(date.day());
  const unsigned month = static_cast<unsigned>(date.month());
  const std::string weekKey(weekCode(weekday2Eweek(weekday{day}.iso_encoding())));
  const std::string monthKey = fmt::format("{:02d}", dom);
  const std::string seasonKey = fmt::format("{:02d}-{:02d}", month % 3, dom);
  const std::string yearKey = fmt::format("{:02d}-{:02d}", month, dom);

  Candidates candidates;
  auto lookUp = [&mapEvent](const std::string& id) -> const std::shared_ptr<EventTable>* {
    const auto* found = mapEvent.find(id);
    return found != nullptr && *found ? found : nullptr;
  };
  // The event of a filed id whose span holds the date; the span is the start and end
  // filter below, applied before the look-up.
  auto eventOf = [&](const EventIndex::Entry& entry) -> const std::shared_ptr<EventTable>* {
    // Most filed events lie outside the date (one-off events above all): test the span
    // inline, before the call that looks the event up.
    if (dayNumber < entry.firstDay || dayNumber > entry.lastDay) return nullptr;
    return lookUp(entry.id);
  };
  auto appendList = [&](EventIndex::Kind kind, std::string_view key) {
    const auto* list = index.cache(kind).find(key);
    if (list == nullptr) return;
    for (const EventIndex::Entry& entry : *list) {
      if (const auto* event = eventOf(entry)) candidates.push_back(event);
    }
  };
  // Each id of every list whose key is an interval of at least 1, when `test` holds.
  auto appendCustom = [&](EventIndex::Kind kind, const auto& test) {
    for (const auto& [key, list] : index.cache(kind)) {
      const auto n = customInterval(key);
      if (!n) continue;
      for (const EventIndex::Entry& entry : list) {
        const auto* event = eventOf(entry);
        if (event != nullptr && test(**event, *n)) candidates.push_back(event);
      }
    }
  };
  auto startTime = [](const EventTable& event) { return civil(year_month_day{startDay(event)}); };

  auto lunarStep = [&] {
    if (!rules.lunar) return;
    const auto lunar = rules.lunar(date);
    if (!lunar) return;
    // The leap flag takes no part: a leap month matches its regular month's events.
    appendList(EventIndex::Kind::lunarYear, fmt::format("{:02d}-{:02d}", lunar->lunarMonth(), lunar->lunarDay()));
  };
  auto legalStep = [&] {
    static const WorkdayTables kNoHolidays;
    if (index.mapLegalWorkdayCache().contains(EventIndex::kLegalWorkdayKey) &&
        DateTimeUtil::isLegalWorkday(dayStart, rules.holidays != nullptr ? *rules.holidays : kNoHolidays)) {
      appendList(EventIndex::Kind::legalWorkday, EventIndex::kLegalWorkdayKey);
    }
  };
  auto ebbinghausStep = [&] {
    const auto* list = index.mapEbbinghausCache().find(EventIndex::kEbbinghausKey);
    if (list == nullptr) return;
    for (const EventIndex::Entry& entry : *list) {
      const auto* event = eventOf(entry);
      if (event != nullptr && DateTimeUtil::isEbbinghausDay(dayStart, startTime(**event))) {
        candidates.push_back(event);
      }
    }
  };

  appendList(EventIndex::Kind::day, EventIndex::kDayKey);
  if (index.mapWorkdayCache().contains(EventIndex::kWorkdayKey) && rules.isWorkday && rules.isWorkday(dayStart)) {
    appendList(EventIndex::Kind::workday, EventIndex::kWorkdayKey);
  }
  appendList(EventIndex::Kind::week, weekKey);
  appendList(EventIndex::Kind::month, monthKey);
  if (index.mapMonthLastDayCache().contains(EventIndex::kMonthLastDayKey) && DateTimeUtil::isMonthLastDay(dayStart)) {
    appendList(EventIndex::Kind::monthLastDay, EventIndex::kMonthLastDayKey);
  }
  appendList(EventIndex::Kind::season, seasonKey);
  appendList(EventIndex::Kind::year, yearKey);
  if (rules.order == Order::service) {
    lunarStep();
    legalStep();
    ebbinghausStep();
  } else {
    legalStep();
    ebbinghausStep();
    lunarStep();
  }
  appendCustom(EventIndex::Kind::customDay, [&](const EventTable& event, int64_t n) {
    const local_days start = startDay(event);
    return day >= start && (day - start).count() % n == 0;
  });
  appendCustom(EventIndex::Kind::customWeek, [&](const EventTable& event, int64_t n) {
    const local_days start = startDay(event);
    if (day < start) return false;
    const EWeek code = weekday2Eweek(weekday{day}.iso_encoding());
    const auto weeks = event.selectWeeks();
    if (std::find(weeks.begin(), weeks.end(), code) == weeks.end()) return false;
    // Weeks begin on Monday here, whatever the calendar's first weekday.
    return (mondayOf(day) - mondayOf(startDay(event))).count() % (n * 7) == 0;
  });
  appendCustom(EventIndex::Kind::customMonth, [&](const EventTable& event, int64_t n) {
    return DateTimeUtil::isCustomMonthEvent(dayStart, startTime(event), static_cast<int>(n));
  });
  appendCustom(EventIndex::Kind::customYear, [&](const EventTable& event, int64_t n) {
    return DateTimeUtil::isCustomYearEvent(dayStart, startTime(event), static_cast<int>(n));
  });

  // The sort keys are computed once per event; the groups hold pointers to them, so the
  // sort moves pointers rather than texts.
  std::vector<Keyed> keys;
  keys.reserve(candidates.size());  // no reallocation: the groups and texts point into it
  if (rules.lineTexts != nullptr && rules.lineTexts->size() >= kMaxLineTexts) rules.lineTexts->clear();
  // Groups in output order: reminders, normal, countdowns, then the completed ones.
  std::array<std::vector<const Keyed*>, 6> groups;
  for (const auto* entry : candidates) {
    const EventTable& event = **entry;
    if (!event.u_id || *event.u_id != subUid) continue;
    if (!event.ev_content || event.ev_content->empty()) continue;
    if (atMidnight < event.startDate(/*force=*/false)) continue;
    if (listed(event.info.deleteDates(), occurrence)) continue;
    if (event.untilDate && !(atMidnight < *event.untilDate) && floor<days>(*event.untilDate) != day) continue;

    const int64_t type = event.ev_type.value_or(0);
    std::size_t group = 0;
    if (type == 2) {
      group = 0;
    } else if (type == 1) {
      group = 1;
    } else if (type == 3) {
      group = 2;
    } else {
      continue;
    }
    if (rules.completeSort && listed(event.info.completeDates(), occurrence)) group += 3;
    Keyed& keyed = keys.emplace_back();
    keyed.event = entry;
    if (type == 2) {
      keyed.minutes = reminderMinutes(event);
    } else {
      setLineText(keyed, event, rules.lineTexts);
      keyed.astral = hasAstral(*keyed.text);
    }
    groups[group].push_back(&keyed);
  }

  std::vector<std::shared_ptr<EventTable>> result;
  result.reserve(keys.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    auto& members = groups[g];
    if (g % 3 == 0) {
      std::stable_sort(members.begin(), members.end(),
                       [](const Keyed* a, const Keyed* b) { return a->minutes < b->minutes; });
    } else {
      std::stable_sort(members.begin(), members.end(), [](const Keyed* a, const Keyed* b) { return textBefore(*a, *b); });
    }
    for (const Keyed* keyed : members) result.push_back(*keyed->event);
  }
  return result;
}

}  // namespace moravin
