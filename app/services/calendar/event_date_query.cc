#include "services/calendar/event_date_query.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "services/calendar/event_facts.h"
#include "services/calendar/event_text_order.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/usermodel/e_week.h"
#include "utils/date_util/date_time_util.h"
#include "utils/date_util/workday_tables.h"

namespace moravin {

namespace {

using namespace std::chrono;
// A candidate event, with its text rank when it came through a ranked window (-1
// otherwise) and its facts when the window read them.
struct Candidate {
  const std::shared_ptr<EventTable>* event = nullptr;
  std::int32_t textRank = -1;
  const EventFacts* facts = nullptr;
};
using Candidates = std::vector<Candidate>;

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

local_days startDay(const Candidate& candidate) {
  return candidate.facts != nullptr ? candidate.facts->startDay : startDay(**candidate.event);
}

// A civil date as a DateTime at 00:00 UTC (see run()).
DateTime civil(year_month_day date) {
  return DateTime::utc(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

local_days mondayOf(local_days day) { return day - days{weekday{day}.iso_encoding() - 1}; }

// "{:02d}" for the day and month numbers of the cache keys, without a formatter call.
void appendTwoDigits(std::string& out, int n) {
  if (n < 0 || n > 99) {
    out += fmt::format("{:02d}", n);
    return;
  }
  out.push_back(static_cast<char>('0' + n / 10));
  out.push_back(static_cast<char>('0' + n % 10));
}

std::string monthDayKey(int month, int day) {
  std::string key;
  key.reserve(5);
  appendTwoDigits(key, month);
  key.push_back('-');
  appendTwoDigits(key, day);
  return key;
}

// Whether the weekday `code` is one of the event's weekdays (EventTable::selectWeeks),
// read from the rule's text without building the list.
bool selectsWeek(const EventTable& event, EWeek code) {
  if (!event.rule || !event.rule->BYWEEK || event.rule->BYWEEK->empty()) {
    const auto weeks = event.selectWeeks();
    return std::find(weeks.begin(), weeks.end(), code) != weeks.end();
  }
  const std::string_view text = *event.rule->BYWEEK;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    if (string2Eweek(text.substr(start, comma - start)) == code) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

// The rules of DateTimeUtil::isEbbinghausDay, isCustomMonthEvent and isCustomYearEvent for
// two civil dates, as those give them for the dates at 00:00 UTC: whole days apart, no
// time of day and no zone.
bool isEbbinghausDay(local_days day, local_days start) {
  return day >= start && DateTimeUtil::isEbbinghausDayNumber((day - start).count());
}

bool isCustomMonthEvent(local_days day, local_days start, int64_t n) {
  if (n < 1 || day < start) return false;
  const year_month_day a{day};
  const year_month_day b{start};
  if (a.day() != b.day()) return false;
  const long long years = static_cast<int>(a.year()) - static_cast<int>(b.year());
  const long long months = static_cast<long long>(static_cast<unsigned>(a.month())) - static_cast<unsigned>(b.month());
  return (years * 12 + months) % n == 0;
}

bool isCustomYearEvent(local_days day, local_days start, int64_t n) {
  if (n < 1 || day < start) return false;
  const year_month_day a{day};
  const year_month_day b{start};
  if (a.day() != b.day() || a.month() != b.month()) return false;
  return (static_cast<int>(a.year()) - static_cast<int>(b.year())) % n == 0;
}

// One group of events with the key it is sorted by, computed once before sorting.
struct Keyed {
  const std::shared_ptr<EventTable>* event = nullptr;
  EventTextOrder::Key text;  // normal events and countdowns without a rank: the line
  int64_t order = 0;         // reminders: the reminder time of day; ranked texts: the rank
  std::uint32_t group = 0;   // 0..5, see run()
  std::uint32_t seq = 0;     // the place it was found in
};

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
  // The occurrence's text, for the events that list removed or completed occurrences.
  std::optional<std::string> occurrence;
  auto isListed = [&](const std::vector<std::string>& dates) {
    if (dates.empty()) return false;
    if (!occurrence) occurrence = RecordStamp::compactDay(date);
    return listed(dates, *occurrence);
  };
  const unsigned dom = static_cast<unsigned>(date.day());
  const unsigned month = static_cast<unsigned>(date.month());
  const std::string weekKey(weekCode(weekday2Eweek(weekday{day}.iso_encoding())));
  std::string monthKey;
  appendTwoDigits(monthKey, static_cast<int>(dom));
  const std::string seasonKey = monthDayKey(static_cast<int>(month % 3), static_cast<int>(dom));
  const std::string yearKey = monthDayKey(static_cast<int>(month), static_cast<int>(dom));

  // Scratch kept by the thread: a long run of dates (the agenda's) reuses it instead of
  // allocating for each date.
  thread_local Candidates candidates;
  candidates.clear();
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
  // A window looked the events up already and left out those outside its stretch.
  const EventDateWindow* window =
      rules.window != nullptr && rules.window->covers(dayNumber) ? rules.window : nullptr;
  auto windowEvent = [dayNumber](const EventDateWindow::Filed& filed) -> const std::shared_ptr<EventTable>* {
    return dayNumber < filed.firstDay || dayNumber > filed.lastDay ? nullptr : filed.event;
  };
  // Through a ranked window every normal event and countdown comes with its text's rank.
  const bool ranked = window != nullptr && window->ranked();
  // Calls `visit` with each event of the list of `key` whose span holds the date.
  auto forEachOfList = [&](EventIndex::Kind kind, std::string_view key, const auto& visit) {
    if (window != nullptr) {
      const auto* list = window->find(kind, key);
      if (list == nullptr) return;
      for (const EventDateWindow::Filed& filed : *list) {
        if (const auto* event = windowEvent(filed)) visit(Candidate{event, filed.textRank, window->factsOf(filed)});
      }
      return;
    }
    const auto* list = index.cache(kind).find(key);
    if (list == nullptr) return;
    for (const EventIndex::Entry& entry : *list) {
      if (const auto* event = eventOf(entry)) visit(Candidate{event});
    }
  };
  auto appendList = [&](EventIndex::Kind kind, std::string_view key) {
    forEachOfList(kind, key, [&](const Candidate& candidate) { candidates.push_back(candidate); });
  };
  // Each id of every list whose key is an interval of at least 1, when `test` holds.
  auto appendCustom = [&](EventIndex::Kind kind, const auto& test) {
    if (window != nullptr) {
      for (const EventDateWindow::List& list : window->lists(kind)) {
        const auto n = customInterval(list.key);
        if (!n) continue;
        for (const EventDateWindow::Filed& filed : list.filed) {
          const auto* event = windowEvent(filed);
          if (event == nullptr) continue;
          const Candidate candidate{event, filed.textRank, window->factsOf(filed)};
          if (test(candidate, *n)) candidates.push_back(candidate);
        }
      }
      return;
    }
    for (const auto& [key, list] : index.cache(kind)) {
      const auto n = customInterval(key);
      if (!n) continue;
      for (const EventIndex::Entry& entry : list) {
        const auto* event = eventOf(entry);
        if (event != nullptr && test(Candidate{event}, *n)) candidates.push_back(Candidate{event});
      }
    }
  };
  auto lunarStep = [&] {
    if (!rules.lunar) return;
    // The conversion is the dear part: skip it where no lunar event is filed (a window
    // leaves out those whose span misses its stretch).
    if (window != nullptr ? window->lists(EventIndex::Kind::lunarYear).empty()
                          : index.cache(EventIndex::Kind::lunarYear).empty()) {
      return;
    }
    const auto lunar = rules.lunar(date);
    if (!lunar) return;
    // The leap flag takes no part: a leap month matches its regular month's events.
    appendList(EventIndex::Kind::lunarYear, monthDayKey(lunar->lunarMonth(), lunar->lunarDay()));
  };
  auto legalStep = [&] {
    static const WorkdayTables kNoHolidays;
    if (index.mapLegalWorkdayCache().contains(EventIndex::kLegalWorkdayKey) &&
        DateTimeUtil::isLegalWorkday(dayStart, rules.holidays != nullptr ? *rules.holidays : kNoHolidays)) {
      appendList(EventIndex::Kind::legalWorkday, EventIndex::kLegalWorkdayKey);
    }
  };
  auto ebbinghausStep = [&] {
    const auto review = [&](const Candidate& candidate) {
      if (isEbbinghausDay(day, startDay(candidate))) candidates.push_back(candidate);
    };
    forEachOfList(EventIndex::Kind::ebbinghaus, EventIndex::kEbbinghausKey, review);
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
  appendCustom(EventIndex::Kind::customDay, [&](const Candidate& candidate, int64_t n) {
    const local_days start = startDay(candidate);
    return day >= start && (day - start).count() % n == 0;
  });
  appendCustom(EventIndex::Kind::customWeek, [&](const Candidate& candidate, int64_t n) {
    const EventTable& event = **candidate.event;
    const local_days start = startDay(candidate);
    if (day < start) return false;
    // Weeks begin on Monday here, whatever the calendar's first weekday.
    auto inStep = [&] { return (mondayOf(day) - mondayOf(startDay(candidate))).count() % (n * 7) == 0; };
    // With weekdays written in the rule both tests only read, so the cheaper one goes
    // first; without, the weekday list reads the start date afresh, so it stays first.
    const bool weekdaysWritten = event.rule && event.rule->BYWEEK && !event.rule->BYWEEK->empty();
    if (weekdaysWritten && !inStep()) return false;
    const EWeek code = weekday2Eweek(weekday{day}.iso_encoding());
    if (!selectsWeek(event, code)) return false;
    return inStep();
  });
  appendCustom(EventIndex::Kind::customMonth, [&](const Candidate& candidate, int64_t n) {
    return isCustomMonthEvent(day, startDay(candidate), static_cast<int>(n));
  });
  appendCustom(EventIndex::Kind::customYear, [&](const Candidate& candidate, int64_t n) {
    return isCustomYearEvent(day, startDay(candidate), static_cast<int>(n));
  });

  // The sort keys are computed once per event.
  thread_local std::vector<Keyed> keys;
  keys.clear();
  for (const Candidate& candidate : candidates) {
    const EventTable& event = **candidate.event;
    // Facts read before, or the record's fields, read in this order as far as needed.
    const EventFacts* kept = candidate.facts;
    const std::optional<int64_t>& uid = kept != nullptr ? kept->uid : event.u_id;
    if (!uid || *uid != subUid) continue;
    if (kept != nullptr ? !kept->hasContent : (!event.ev_content || event.ev_content->empty())) continue;
    if (atMidnight < (kept != nullptr ? kept->start : event.startDate(/*force=*/false))) continue;
    if ((kept == nullptr || kept->hasDeleteDates) && isListed(event.info.deleteDates())) continue;
    const std::optional<LocalDateTime>& end = kept != nullptr ? kept->occurrenceEnd : event.occurrenceEnd;
    if (end && !(atMidnight < *end) && floor<days>(*end) != day) continue;

    const int64_t type = kept != nullptr ? kept->type : event.ev_type.value_or(0);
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
    if (rules.completeSort && (kept == nullptr || kept->hasCompleteDates) && isListed(event.info.completeDates())) {
      group += 3;
    }
    Keyed& keyed = keys.emplace_back();
    keyed.event = candidate.event;
    keyed.group = static_cast<std::uint32_t>(group);
    keyed.seq = static_cast<std::uint32_t>(keys.size() - 1);
    if (type == 2) {
      keyed.order = kept != nullptr ? kept->reminderMinutes : EventFacts::reminderMinutesOf(event);
    } else if (ranked) {
      keyed.order = candidate.textRank;
    } else {
      // Kept on the record: grid pages ask for the same events day after day, and reading
      // the line is most of a query's work otherwise.
      keyed.text = EventTextOrder::keyOf(event.lineText());
    }
  }

  // Groups in output order: reminders, normal, countdowns, then the completed ones; within
  // a group by time of day or by text, equal keys in the order they were found.
  std::vector<std::shared_ptr<EventTable>> result;
  result.reserve(keys.size());
  // Every key an integer: with the place found as the last key the order is total. When
  // they fit (group 3 bits, order 31, place 30), one word each is sorted instead of the
  // keyed entries: a date of the agenda sorts hundreds of events.
  constexpr int kPlaceBits = 30;
  constexpr int kOrderBits = 31;
  const auto packs = [&] {
    if (keys.size() >= (std::size_t{1} << kPlaceBits)) return false;
    return std::all_of(keys.begin(), keys.end(),
                       [](const Keyed& k) { return k.order >= 0 && k.order < (int64_t{1} << kOrderBits); });
  };
  if (ranked && packs()) {
    thread_local std::vector<std::uint64_t> packed;
    packed.clear();
    for (const Keyed& k : keys) {
      packed.push_back(std::uint64_t{k.group} << (kOrderBits + kPlaceBits) |
                       static_cast<std::uint64_t>(k.order) << kPlaceBits | k.seq);
    }
    std::sort(packed.begin(), packed.end());
    constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
    for (const std::uint64_t word : packed) result.push_back(*keys[word & kPlaceMask].event);
    return result;
  }
  if (ranked) {
    std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
      return std::tie(a.group, a.order, a.seq) < std::tie(b.group, b.order, b.seq);
    });
  } else {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
      if (a.group != b.group) return a.group < b.group;
      if (a.group % 3 == 0) return a.order < b.order;
      return EventTextOrder::before(a.text, b.text);
    });
  }
  for (const Keyed& keyed : keys) result.push_back(*keyed.event);
  return result;
}

}  // namespace moravin
