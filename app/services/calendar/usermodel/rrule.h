// The repeat rule of an event ({"FREQ": ..., ...} inside {"RRULE": ...}). Plain value, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace moravin {

class RRULE {
 public:
  // Bounds applied to numbers that arrive from outside (stored texts, the cloud, imports), so
  // that no later computation divides by zero, loops without end or overflows.
  static constexpr int64_t kMaxCount = 1'000'000;       // occurrences; far beyond any real series
  static constexpr int64_t kMaxCustomCount = 10'000;    // interval of a custom rule (picker: 1-99)

  std::optional<std::string> FREQ;        // an ERepeatType FREQ text; absent in a lunar rule
  std::optional<std::string> LUNARFREQ;   // non-empty ("YEARLY") marks a lunar yearly rule
  std::optional<int64_t> BYMONTHDAY;      // 1-31 (lunar day for a lunar rule)
  std::optional<std::string> BYWEEK;     // weekday codes joined by ","
  std::optional<int64_t> BYMONTH;         // 1-12 (lunar month for a lunar rule)
  std::optional<int64_t> COUNT;           // occurrences; absent or below 1 means no count
  std::optional<int64_t> CUSTOMCOUNT;     // interval n of a custom rule, at least 1 when present
  std::optional<std::string> UNTIL;       // "yyyyMMddTHHmmss" (T and Z are ignored on reading)

  // {"FREQ", "LUNARFREQ"} always (absent as null), then the present members in order
  // BYMONTHDAY, BYWEEK, BYMONTH, COUNT, CUSTOMCOUNT, UNTIL.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // Each member with its type; missing or null members stay absent. A member of another type
  // makes the whole rule unreadable (nullopt). Out-of-range numbers are dropped (CUSTOMCOUNT
  // below 1, BYMONTH outside 1-12, BYMONTHDAY outside 1-31) or capped (COUNT, CUSTOMCOUNT),
  // each with a log line.
  [[nodiscard]] static std::optional<RRULE> fromJson(const nlohmann::ordered_json& map);

  friend bool operator==(const RRULE&, const RRULE&) = default;
};

}  // namespace moravin
