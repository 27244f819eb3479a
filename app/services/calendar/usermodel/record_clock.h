// The wall clock and local-time conversions the stored records use ("now" for empty dates,
// UTC modification texts shown in local time). Replaceable in tests. UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace moravin {

// A local (wall-clock) date-time; the zone is the process's (TZ).
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;
using UtcDateTime = std::chrono::sys_time<std::chrono::microseconds>;

class RecordClock {
 public:
  using NowFn = std::function<UtcDateTime()>;

  // Current instant; the system clock unless replaced.
  [[nodiscard]] static UtcDateTime nowUtc();
  // Current local date-time.
  [[nodiscard]] static LocalDateTime now();
  // Replace the clock; an empty function restores the system clock.
  static void setNow(NowFn now);

  // The local wall-clock reading of an instant in the process's zone.
  [[nodiscard]] static LocalDateTime toLocal(UtcDateTime instant);

  // Lenient reading of "yyyy-MM-dd HH:mm:ss" fields (digits between the separators, an
  // out-of-range field rolls over as in date arithmetic; trailing text ignored). With
  // `withTime` false only "yyyy-MM-dd" is read and the time is 00:00. nullopt when the text
  // does not have that shape. The result carries the fields unchanged, in no zone.
  [[nodiscard]] static std::optional<LocalDateTime> parseFields(std::string_view text, bool withTime);

  // A stored UTC text ("yyyy-MM-ddTHH:mm:ss.SSSSSSZ"; T becomes a blank, Z is dropped, the
  // fraction ignored) as an instant; nullopt when unreadable.
  [[nodiscard]] static std::optional<UtcDateTime> parseUtcText(std::string_view text);
};

}  // namespace moravin
