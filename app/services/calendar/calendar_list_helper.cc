/*
 * Turns day items and recurring events into the agenda list, newest date first.
 * getCalendarListItems reads the day items into entries, expands each event's rule into days with
 * getEventDays, merges both sets of dates and asks getEventsByDate what shows on each. The
 * expansion only proposes dates; EventDateQuery decides which events appear on them, so a proposed
 * date may end up empty and be dropped. The rules share one walk that lists past days too and
 * stops once enough days lie ahead of now. Input::detach copies the records beforehand, so that
 * later changes to the live ones do not reach a list being built.
 */
#include "services/calendar/calendar_list_helper.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <optional>
#include <string_view>

#include "res/theme/zq_colors.h"
#include "services/calendar/event_date_query.h"
#include "utils/date_util/date_time.h"
#include "utils/date_util/date_time_util.h"
#include "utils/logger.h"

namespace moravin {

namespace {

using namespace std::chrono;

constexpr std::string_view kDayItemPrefix = "zqcal_mdays_";
constexpr int kMaxDayKeyYear = 9999;  // "yyyy-MM-dd" has four year digits

std::string dateText(year_month_day d) {
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

// Days since 1970-01-01, so 1970-01-02 gives 1. Entries are keyed and sorted by this number, and
// days{number} turns it back into a date.
std::int64_t dayNumber(year_month_day date) { return local_days{date}.time_since_epoch().count(); }

// Day `day` of a month, or the month's last day when it is shorter.
year_month_day clampedDate(year_month ym, unsigned day) {
  const unsigned last = static_cast<unsigned>(year_month_day_last{ym.year(), month_day_last{ym.month()}}.day());
  return ym / std::chrono::day{std::min(day, last)};
}

// `months` months after `from`, keeping its day or falling back to the month's last day.
year_month_day addMonths(year_month_day from, long months) {
  // Callers pass the total distance from the start, never a step from the previous date. From
  // January 31, 2024, one month gives February 29 and two give March 31; stepping on from February
  // would have stayed at the 29th.
  const year_month ym = year_month{from.year(), from.month()} + std::chrono::months{months};
  return clampedDate(ym, static_cast<unsigned>(from.day()));
}

unsigned weekdayNumber(sys_days d) { return weekday{d}.iso_encoding(); }  // 1 Monday .. 7 Sunday

// Start date S, end day L, and what counts toward the look-ahead, for one event.
struct Span {
  sys_days start;
  std::optional<sys_days> end;
  local_days firstCounted;  // a date counts when its 00:00 is at or after now
};

Span spanOf(const EventTable& event, LocalDateTime now) {
  Span span;
  // The local day is re-read as a sys_days with the same day count, without any time-zone
  // conversion. The time of day is dropped from start and end alike, so the end day itself still
  // belongs to the event.
  span.start = sys_days{floor<days>(event.startDate(false)).time_since_epoch()};
  if (event.untilDate) span.end = sys_days{floor<days>(*event.untilDate).time_since_epoch()};
  const local_days today = floor<days>(now);
  // Today's 00:00 lies before now unless now is exactly midnight.
  span.firstCounted = (now == LocalDateTime{today}) ? today : today + days{1};
  return span;
}

// The common walk: candidate k (0, 1, ...) until three accepted dates lie ahead, the end
// is passed, the candidates run out or the bound is reached.
template <class Candidate, class Accept>
CalendarListHelper::Days walk(const EventTable& event, const CalendarListHelper::Frame& frame, Candidate candidate,
                              Accept accept) {
  const Span span = spanOf(event, frame.now);
  CalendarListHelper::Days dates;
  int counted = 0;
  // Past days are listed but not counted. A daily event from May 1, with now at May 3, 10:00,
  // counts from May 4 and lists May 1 to 6. Candidates that `accept` turns down still use up k, so
  // a rule that accepts nothing ends at kMaxCandidates.
  for (long k = 0; counted < CalendarListHelper::kLookAhead && k < CalendarListHelper::kMaxCandidates; ++k) {
    const std::optional<year_month_day> next = candidate(span.start, k);
    if (!next || !next->ok() || static_cast<int>(next->year()) > kMaxDayKeyYear) break;
    const sys_days day{*next};
    if (day < span.start) continue;
    // Stopping here relies on `candidate` giving dates in rising order: once one lies past the
    // end, all later ones do.
    if (span.end && day > *span.end) break;
    if (!accept(day)) continue;
    dates.push_back(day);
    if (local_days{day.time_since_epoch()} >= span.firstCounted) ++counted;
  }
  return dates;
}

constexpr auto kAlways = [](sys_days) { return true; };

// A missing, zero or negative count becomes 1. A step of 0 would make the custom walks propose the
// start day over and over.
long intervalOf(const EventTable& event) {
  const std::int64_t n = event.rule ? event.rule->CUSTOMCOUNT.value_or(1) : 1;
  return std::max<std::int64_t>(n, 1);
}

// A rule that names no month day repeats on the day the event starts. A day past the end of a
// month is cut by clampedDate, so 31 gives April 30.
unsigned byMonthDay(const EventTable& event, year_month_day start) {
  if (event.rule && event.rule->BYMONTHDAY) return static_cast<unsigned>(*event.rule->BYMONTHDAY);
  return static_cast<unsigned>(start.day());
}

unsigned byMonth(const EventTable& event, year_month_day start) {
  if (event.rule && event.rule->BYMONTH) return static_cast<unsigned>(*event.rule->BYMONTH);
  return static_cast<unsigned>(start.month());
}

// Yearly and quarterly rules: day b of the months m with m = c (mod `period`), the first on
// or after the start, then one every `period` months, each counted from the first so that
// a day shortened in one month is whole again in the next.
CalendarListHelper::Days monthDayWalk(const EventTable& event, const CalendarListHelper::Frame& frame,
                                      unsigned period) {
  return walk(
      event, frame,
      [&event, period, first = std::optional<year_month>()](sys_days start, long k) mutable
          -> std::optional<year_month_day> {
        const year_month_day s{start};
        const unsigned b = byMonthDay(event, s);
        if (!first) {
          // Taking the remainder lets one test serve both periods. Quarterly with month 5 gives c
          // = 2, which matches February, May, August and November; yearly December gives 12 % 12 =
          // 0, which only month 12 matches.
          const unsigned c = byMonth(event, s) % period;
          year_month ym{s.year(), s.month()};
          // At most one period of months ahead holds the month, plus one for a passed day.
          for (unsigned i = 0; i <= period + 1; ++i, ym += months{1}) {
            // The month must match and its day must not have passed. A yearly March 5 with a start
            // of March 10, 2024 fails in March 2024 and settles on March 2025, twelve steps on.
            if (static_cast<unsigned>(ym.month()) % period == c && sys_days{clampedDate(ym, b)} >= start) break;
          }
          first = ym;
        }
        return clampedDate(*first + months{k * static_cast<long>(period)}, b);
      },
      kAlways);
}

}  // namespace

CalendarListHelper::Options CalendarListHelper::Options::capture(const CalendarDataContext& context) {
  Options options;
  options.completeSort = context.cellCompleteSort();
  options.holidays = context.workdays();
  options.lunar = context.lunar();
  return options;
}

// Null items and events are left out of the copied lists. The map is copied before the list,
// because the list takes its records from the copied map.
CalendarListHelper::Input CalendarListHelper::Input::detach(
    std::int64_t subUid, const std::vector<std::shared_ptr<ItemTable>>& items,
    const std::vector<std::shared_ptr<EventTable>>& events, const EventMap& mapEvent, const EventIndex& index,
    std::vector<int> workdays, Options options, LocalDateTime now) {
  Input input;
  input.subUid = subUid;
  auto localList = std::make_shared<Items>();
  localList->reserve(items.size());
  for (const auto& item : items) {
    if (item) localList->push_back(std::make_shared<ItemTable>(*item));
  }
  input.localList = std::move(localList);
  auto copies = std::make_shared<EventSnapshot>();
  copies->mapEvent = detachedCopy(mapEvent);
  copies->eventList.reserve(events.size());
  for (const auto& event : events) {
    if (!event) continue;
    // Matched by unique id, so an event that is in both the list and the map has one copy for
    // both. One without an id, or not in the map, gets a copy of its own.
    const std::shared_ptr<EventTable>* copied =
        event->ev_unique_id ? copies->mapEvent.find(*event->ev_unique_id) : nullptr;
    copies->eventList.push_back(copied && *copied ? *copied : EventSnapshot::readOnlyCopy(*event));
  }
  copies->index = index;
  input.events = std::move(copies);
  input.workdays = std::move(workdays);
  input.options = std::move(options);
  input.now = now;
  return input;
}

// Entries are put in the order of the source, and a key holding null keeps its place.
EventMap CalendarListHelper::detachedCopy(const EventMap& mapEvent) {
  EventMap copy;
  for (const auto& [key, event] : mapEvent) {
    copy.put(key, event ? EventSnapshot::readOnlyCopy(*event) : nullptr);
  }
  return copy;
}

std::vector<std::shared_ptr<EventTable>> CalendarListHelper::getEventsByDate(std::chrono::year_month_day date,
                                                                             std::int64_t subUid,
                                                                             const EventMap& mapEvent,
                                                                             const EventIndex& index,
                                                                             const std::vector<int>& workdays,
                                                                             const Options& options,
                                                                             const EventDateWindow* window) {
  EventDateQuery::Rules rules;
  // The test holds `workdays` by reference, and the holiday lists, like the window, are passed as
  // plain pointers. The rules are therefore good for this call only, and the caller keeps all
  // three alive until it returns.
  rules.isWorkday = [&workdays](const DateTime& day) {
    return std::find(workdays.begin(), workdays.end(), day.weekday()) != workdays.end();
  };
  rules.holidays = options.holidays.get();
  rules.completeSort = options.completeSort;
  rules.lunar = options.lunar;
  rules.order = EventDateQuery::Order::twin;
  rules.window = window;
  return EventDateQuery::run(date, subUid, mapEvent, index, rules);
}

std::vector<CalendarListItem> CalendarListHelper::getCalendarListItems(const Input& input) {
  // Dates are handled as day numbers: a heavy user's rules give tens of thousands of
  // occurrence texts, most of them repeats.
  static const Input::Items kNoItems;
  static const EventSnapshot kNoEvents;
  // A missing list counts as an empty one. With neither items nor events the result is the single
  // entry for today.
  const Input::Items& items = input.localList ? *input.localList : kNoItems;
  const EventSnapshot& snapshot = input.events ? *input.events : kNoEvents;
  std::map<std::int64_t, CalendarListItem> byDay;  // the day items' entries, without events yet

  for (const auto& item : items) {
    if (!item || item->it_content.value_or("").empty()) continue;
    const std::string id = item->it_unique_id.value_or("");
    std::optional<year_month_day> date;
    // Exactly eight digits must follow the prefix, and they must name a real day: 20240229 is
    // read, 20230229 is not, and its item is left out with a warning. Checking the digits first
    // lets `number` do plain arithmetic without errors to handle.
    if (id.size() == kDayItemPrefix.size() + 8 && id.starts_with(kDayItemPrefix) &&
        std::all_of(id.begin() + kDayItemPrefix.size(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const std::string_view digits = std::string_view(id).substr(kDayItemPrefix.size());
      const auto number = [&digits](std::size_t at, std::size_t length) {
        int value = 0;
        for (char c : digits.substr(at, length)) value = value * 10 + (c - '0');
        return value;
      };
      const year_month_day parsed{year{number(0, 4)}, month{static_cast<unsigned>(number(4, 2))},
                                  day{static_cast<unsigned>(number(6, 2))}};
      if (parsed.ok()) date = parsed;
    }
    if (!date) {
      Logger::warning("agenda", "day item with unreadable id '{}' left out", id);
      continue;
    }
    CalendarListItem entry;
    entry.date = dateText(*date);
    const std::string& content = *item->it_content;
    // Every line break cuts, so empty lines are kept: "a\n\nb" gives "a", "" and "b", and a
    // closing line break adds an empty last line. The content is known to be set, as the loop
    // skipped items without any.
    for (std::size_t from = 0;;) {
      const std::size_t end = content.find('\n', from);
      entry.lines.push_back(content.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
    const std::string colour = item->it_bgcolor.value_or("");
    if (!colour.empty()) entry.bgColor = ZQColors::string2BgColor(colour);
    // When two items carry the same day, the later one in the list replaces the earlier.
    byDay[dayNumber(*date)] = std::move(entry);
  }

  Frame frame;
  frame.now = input.now;
  frame.workdays = input.workdays;
  frame.holidays = input.options.holidays.get();
  frame.solar = input.options.solar;
  std::vector<std::int64_t> generated;
  for (const auto& event : snapshot.eventList) {
    // An event without content proposes no dates of its own. Whether it shows on a date that
    // something else proposed is left to the look-up below.
    if (!event || event->ev_content.value_or("").empty()) continue;
    for (const sys_days day : getEventDays(*event, frame)) generated.push_back(day.time_since_epoch().count());
  }
  std::sort(generated.begin(), generated.end());
  generated.erase(std::unique(generated.begin(), generated.end()), generated.end());

  // Every date to ask for events: the day items' and the generated ones, oldest first.
  std::vector<std::int64_t> dates;
  dates.reserve(byDay.size() + generated.size());
  for (const auto& [number, entry] : byDay) dates.push_back(number);
  // The map yields its keys in order and `generated` is sorted, so the merge joins two sorted
  // halves that meet at `itemDays`. Items on 10 and 20 with generated 15 and 20 merge to 10, 15,
  // 20, 20, and the repeat then goes.
  const auto itemDays = static_cast<std::ptrdiff_t>(dates.size());
  dates.insert(dates.end(), generated.begin(), generated.end());
  std::inplace_merge(dates.begin(), dates.begin() + itemDays, dates.end());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());

  // The events of a stretch of dates are looked up through one window over it, which
  // leaves out the events (one-off ones above all) that lie outside the stretch. Each
  // stretch is cut from a window of a year of dates, itself cut from the window over all
  // dates, so that the thousands of events of the whole are walked once a year, not once
  // a stretch.
  constexpr std::int64_t kStretchDays = 31;
  constexpr std::int64_t kYearDays = 12 * kStretchDays;
  std::map<std::int64_t, CalendarListItem> entries;
  std::optional<EventDateWindow> all;
  std::optional<EventDateWindow> year;
  // Without dates there is no front or back to span a window. `all` then stays unset, which the
  // loop below never notices, as it does not run either.
  if (!dates.empty()) {
    all.emplace(snapshot.mapEvent, snapshot.index, local_days{days{dates.front()}}, local_days{days{dates.back()}});
    all->rankTexts();
    all->readFacts();
  }
  for (std::size_t i = 0; i < dates.size();) {
    const std::int64_t first = dates[i];
    // A stretch takes the dates less than 31 days after its first one. Of 100, 110, 130 and 131
    // the first three go together and 131 opens the next. It holds at least the date at i, so the
    // loop always moves on.
    std::size_t end = i;
    while (end < dates.size() && dates[end] < first + kStretchDays) ++end;
    // The year window is kept while both ends of the stretch lie in it. One cut at 100 reaches
    // 471, so a stretch from 460 to 480 gets a new one starting at 460. At 372 days it is longer
    // than a stretch, which therefore fits whole into a freshly cut one.
    if (!year || !year->covers(first) || !year->covers(dates[end - 1])) {
      year.emplace(*all, local_days{days{first}}, local_days{days{first + kYearDays - 1}});
    }
    const EventDateWindow window(*year, local_days{days{first}}, local_days{days{dates[end - 1]}});
    for (; i < end; ++i) {
      const year_month_day date{local_days{days{dates[i]}}};
      auto events = getEventsByDate(date, input.subUid, snapshot.mapEvent, snapshot.index, input.workdays, input.options,
                                    &window);
      // A day with an item is kept even when no event shows on it, while a date that only a rule
      // proposed needs at least one event. Each date comes up once, so its entry can be moved out
      // of `byDay`.
      if (auto item = byDay.find(dates[i]); item != byDay.end()) {
        item->second.events = std::move(events);
        entries.emplace(dates[i], std::move(item->second));
      } else if (!events.empty()) {
        CalendarListItem entry;
        entry.date = dateText(date);
        entry.events = std::move(events);
        entries.emplace(dates[i], std::move(entry));
      }
    }
  }

  const year_month_day today{floor<days>(input.now)};
  // Today gets an entry with nothing but its date when neither an item nor an event put it in the
  // list.
  if (entries.count(dayNumber(today)) == 0) entries[dayNumber(today)].date = dateText(today);

  std::vector<CalendarListItem> list;
  list.reserve(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) list.push_back(std::move(it->second));
  return list;
}

std::vector<std::string> CalendarListHelper::getEventDateList(const EventTable& event, const Frame& frame) {
  std::vector<std::string> texts;
  for (const sys_days day : getEventDays(event, frame)) texts.push_back(dateText(year_month_day{day}));
  return texts;
}

// A lunar frequency goes before FREQ, whatever FREQ says. An event without a rule, or with a
// frequency not named here, proposes no days, whereas "NONE" proposes its start day.
CalendarListHelper::Days CalendarListHelper::getEventDays(const EventTable& event, const Frame& frame) {
  if (!event.rule) return {};
  const RRULE& rule = *event.rule;
  if (!rule.LUNARFREQ.value_or("").empty()) return getEventDatesLunarYearly(event, frame);
  const std::string freq = rule.FREQ.value_or("");
  if (freq == "NONE") return getEventDatesNone(event);
  if (freq == "DAILY") return getEventDatesDaily(event, frame);
  if (freq == "WORKDAYLY") return getEventDatesWorkday(event, frame);
  if (freq == "WEEKLY") return getEventDatesWeekly(event, frame);
  if (freq == "MONTHLY") return getEventDatesMonthly(event, frame);
  if (freq == "MONTHLASTDAYLY") return getEventDatesMonthLastDay(event, frame);
  if (freq == "SEASONLY") return getEventDatesSeasonly(event, frame);
  if (freq == "YEARLY") return getEventDatesYearly(event, frame);
  if (freq == "CUSTOMDAY") return getEventDatesCustomDay(event, frame);
  if (freq == "CUSTOMWEEK") return getEventDatesCustomWeek(event, frame);
  if (freq == "CUSTOMMONTH") return getEventDatesCustomMonth(event, frame);
  if (freq == "CUSTOMYEAR") return getEventDatesCustomYear(event, frame);
  if (freq == "LEGALWORKDAYLY") return getEventDatesLegalWorkday(event, frame);
  if (freq == "EBBINGHAUS") return getEventDatesEbbinghaus(event, frame);
  return {};
}

// A one-off event gives its start day even when that is long past. Neither now nor the end date is
// looked at, so no frame is needed.
CalendarListHelper::Days CalendarListHelper::getEventDatesNone(const EventTable& event) {
  return {sys_days{floor<days>(event.startDate(false)).time_since_epoch()}};
}

CalendarListHelper::Days CalendarListHelper::getEventDatesDaily(const EventTable& event, const Frame& frame) {
  return walk(
      event, frame, [](sys_days s, long k) { return std::optional<year_month_day>(s + days{k}); }, kAlways);
}

CalendarListHelper::Days CalendarListHelper::getEventDatesWorkday(const EventTable& event, const Frame& frame) {
  // Without a single work day no date is ever accepted.
  if (frame.workdays.empty()) return {};
  // A rejected day only moves the walk on. With Monday to Friday set, a start on Saturday lists
  // the following Monday first.
  return walk(
      event, frame, [](sys_days s, long k) { return std::optional<year_month_day>(s + days{k}); },
      [&frame](sys_days d) {
        return std::find(frame.workdays.begin(), frame.workdays.end(), static_cast<int>(weekdayNumber(d))) !=
               frame.workdays.end();
      });
}

CalendarListHelper::Days CalendarListHelper::getEventDatesWeekly(const EventTable& event, const Frame& frame) {
  return walk(
      event, frame, [](sys_days s, long k) { return std::optional<year_month_day>(s + days{7 * k}); }, kAlways);
}

CalendarListHelper::Days CalendarListHelper::getEventDatesMonthly(const EventTable& event, const Frame& frame) {
  return walk(
      event, frame, [](sys_days s, long k) { return std::optional<year_month_day>(addMonths(year_month_day{s}, k)); },
      kAlways);
}

// The day of the start plays no part beyond choosing the month: January 15, 2024 gives January 31,
// February 29 and March 31. A month's last day is never before the start, so the first month
// always counts.
CalendarListHelper::Days CalendarListHelper::getEventDatesMonthLastDay(const EventTable& event, const Frame& frame) {
  return walk(
      event, frame,
      [](sys_days s, long k) {
        const year_month_day start{s};
        const year_month ym = year_month{start.year(), start.month()} + months{k};
        return std::optional<year_month_day>(year_month_day{year_month_day_last{ym.year(), month_day_last{ym.month()}}});
      },
      kAlways);
}

// The month of the rule only sets the rhythm, not the first date. Month 5, day 31 and a start of
// March 10, 2024 give May 31, August 31, November 30 and February 28, 2025.
CalendarListHelper::Days CalendarListHelper::getEventDatesSeasonly(const EventTable& event, const Frame& frame) {
  return monthDayWalk(event, frame, 3);
}

CalendarListHelper::Days CalendarListHelper::getEventDatesYearly(const EventTable& event, const Frame& frame) {
  return monthDayWalk(event, frame, 12);
}

CalendarListHelper::Days CalendarListHelper::getEventDatesCustomDay(const EventTable& event, const Frame& frame) {
  const long n = intervalOf(event);
  return walk(
      event, frame, [n](sys_days s, long k) { return std::optional<year_month_day>(s + days{k * n}); }, kAlways);
}

// Does not use the common walk, since one step here yields up to seven days. Without selected
// weekdays the anchors are still counted, so the loop ends, with an empty result.
CalendarListHelper::Days CalendarListHelper::getEventDatesCustomWeek(const EventTable& event, const Frame& frame) {
  const long n = intervalOf(event);
  std::vector<unsigned> weekdays;
  for (EWeek w : event.selectWeeks()) weekdays.push_back(static_cast<unsigned>(w));
  const Span span = spanOf(event, frame.now);
  Days dates;
  int counted = 0;
  // The end and the look-ahead count apply to the anchor (one a week); every accepted day
  // of an anchor's week is listed.
  for (long k = 0; counted < kLookAhead && k < kMaxCandidates; ++k) {
    const sys_days anchor = span.start + days{7 * n * k};
    if (static_cast<int>(year_month_day{anchor}.year()) > kMaxDayKeyYear) break;
    if (span.end && anchor > *span.end) break;
    // Goes back to the Monday of the anchor's week. For a start on Wednesday, May 1, 2024, every
    // two weeks on Monday and Friday, the week begins April 29, which is before the start and
    // skipped; May 3 is listed, then May 13 and 17 around the anchor May 15.
    const sys_days monday = anchor - days{weekdayNumber(anchor) - 1};
    for (int i = 0; i < 7; ++i) {
      const sys_days day = monday + days{i};
      if (day < span.start) continue;
      if (std::find(weekdays.begin(), weekdays.end(), weekdayNumber(day)) == weekdays.end()) continue;
      dates.push_back(day);
    }
    if (local_days{anchor.time_since_epoch()} >= span.firstCounted) ++counted;
  }
  return dates;
}

CalendarListHelper::Days CalendarListHelper::getEventDatesCustomMonth(const EventTable& event, const Frame& frame) {
  const long n = intervalOf(event);
  return walk(
      event, frame,
      [n](sys_days s, long k) { return std::optional<year_month_day>(addMonths(year_month_day{s}, k * n)); },
      kAlways);
}

// Years are counted as twelve months each, so a yearly February 29, 2024 falls on February 28 in
// 2025 to 2027 and on the 29th again in 2028.
CalendarListHelper::Days CalendarListHelper::getEventDatesCustomYear(const EventTable& event, const Frame& frame) {
  const long n = intervalOf(event);
  return walk(
      event, frame,
      [n](sys_days s, long k) { return std::optional<year_month_day>(addMonths(year_month_day{s}, 12 * k * n)); },
      kAlways);
}

CalendarListHelper::Days CalendarListHelper::getEventDatesLegalWorkday(const EventTable& event, const Frame& frame) {
  return walk(
      event, frame, [](sys_days s, long k) { return std::optional<year_month_day>(s + days{k}); },
      [&frame](sys_days d) {
        const year_month_day ymd{d};
        // The test reads calendar fields only: a UTC value has the same ones without a
        // time-zone look-up per day.
        const DateTime date = DateTime::utc(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                                            static_cast<unsigned>(ymd.day()));
        // Without holiday lists Monday to Friday count as work days. The work days set in the
        // frame are not consulted in either case.
        if (frame.holidays == nullptr) return weekdayNumber(d) <= 5;
        return DateTimeUtil::isLegalWorkday(date, *frame.holidays);
      });
}

// Days are numbered from the start, which is day 0, and the number alone decides. If fewer than
// kLookAhead accepted days lie ahead, the walk runs on to the end date or to one of its limits.
CalendarListHelper::Days CalendarListHelper::getEventDatesEbbinghaus(const EventTable& event, const Frame& frame) {
  return walk(
      event, frame, [](sys_days s, long k) { return std::optional<year_month_day>(s + days{k}); },
      [start = spanOf(event, frame.now).start](sys_days d) {
        return DateTimeUtil::isEbbinghausDayNumber((d - start).count());
      });
}

CalendarListHelper::Days CalendarListHelper::getEventDatesLunarYearly(const EventTable& event, const Frame& frame) {
  // Lunar dates depend wholly on the converter in the frame; without one the event proposes
  // nothing.
  if (!frame.solar) return {};
  const Span span = spanOf(event, frame.now);
  const year_month_day start{span.start};
  // Month and day are lunar here and are not taken from the start, which is a solar date: a rule
  // that leaves one out gets 1 for it.
  const int c = event.rule && event.rule->BYMONTH ? static_cast<int>(*event.rule->BYMONTH) : 1;
  const int b = event.rule && event.rule->BYMONTHDAY ? static_cast<int>(*event.rule->BYMONTHDAY) : 1;
  Days dates;
  int counted = 0;
  // Lunar years one after the other, from the one before the start's solar year (its
  // months can fall early in that solar year), so that a lunar date late in its year
  // (solar January) never makes the walk skip a year. A lunar date that does not exist
  // in a year is passed over; the bound ends a date that never converts.
  const int firstYear = static_cast<int>(start.year()) - 1;
  // kMaxCandidates bounds a walk by days elsewhere, and here a step is a year, hence the division
  // by 365.
  for (long k = 0; counted < kLookAhead && k < kMaxCandidates / 365; ++k) {
    const int lunarYear = firstYear + static_cast<int>(k);
    if (lunarYear > kMaxDayKeyYear) break;
    // For the 8th of lunar month 12 and a start of January 1, 2024, lunar year 2023 gives January
    // 18, 2024. Beginning with lunar year 2024 would have given January 2025 as the first date.
    const std::optional<year_month_day> solar = frame.solar(lunarYear, c, b);
    if (!solar || !solar->ok()) continue;
    const sys_days day{*solar};
    if (day < span.start) continue;
    if (span.end && day > *span.end) break;
    dates.push_back(day);
    if (local_days{day.time_since_epoch()} >= span.firstCounted) ++counted;
  }
  return dates;
}

}  // namespace moravin
