#include "services/reminder/reminder_moment.h"

#include "utils/date_util/date_time.h"

namespace moravin {

namespace {

// The later instant of a wall time the autumn change repeats; none for any other wall time.
// `first` is its first pass.
std::optional<std::int64_t> secondPassOf(LocalDateTime wall, std::int64_t first) {
  using namespace std::chrono;
  // The wall fields read as UTC, less an offset in force near them, name an instant of that
  // wall time when that offset holds there. The offsets a day either side are those before
  // and after any change near it (changes lie months apart).
  const std::int64_t fieldsAsUtc = wall.time_since_epoch().count();
  for (const std::int64_t probe : {first - DateTime::kMicrosPerDay, first + DateTime::kMicrosPerDay}) {
    const std::int64_t offset =
        duration_cast<microseconds>(DateTime::fromMicrosecondsSinceEpoch(probe).timeZoneOffset()).count();
    const std::int64_t candidate = fieldsAsUtc - offset;
    if (candidate > first && RecordClock::toLocal(UtcDateTime{microseconds{candidate}}) == wall) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::int64_t ReminderMoment::firstPass(LocalDateTime wall) {
  using namespace std::chrono;
  const local_days day = floor<days>(wall);
  const year_month_day ymd(day);
  const hh_mm_ss<microseconds> tod(wall - day);
  const std::int64_t micros = tod.subseconds().count();
  return DateTime::fromFields(false, static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                              static_cast<unsigned>(ymd.day()), tod.hours().count(), tod.minutes().count(),
                              tod.seconds().count(), micros / 1000, micros % 1000)
      .microsecondsSinceEpoch();
}

std::optional<std::int64_t> ReminderMoment::ringsAt(LocalDateTime wall, std::int64_t handled) {
  const std::int64_t first = firstPass(wall);
  if (first > handled) return first;
  if (const std::optional<std::int64_t> second = secondPassOf(wall, first); second > handled) return second;
  return std::nullopt;
}

}  // namespace moravin
