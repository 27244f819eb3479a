/*
 * Gives the records shared text forms for logs and one rule for picking a modification time from
 * the sources they hold.
 */
#include "services/calendar/usermodel/record_text.h"

#include <algorithm>

#include "utils/string_util.h"

namespace moravin {

std::string RecordText::show(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }

std::string RecordText::show(const std::optional<std::string>& v) { return v ? *v : "null"; }

std::string RecordText::replaceAll(std::string text, std::string_view from, std::string_view to) {
  StringUtil::replaceAll(text, from, to);
  return text;
}

LocalDateTime RecordText::modifyTime(const std::optional<std::string>& mdate, const std::optional<int64_t>& stime) {
  if (mdate && !mdate->empty()) {
    // An unreadable text does not end the search; it falls through to the server time.
    if (const auto utc = RecordClock::parseUtcText(*mdate)) return RecordClock::toLocal(*utc);
  }
  if (stime) {
    // Whole seconds, bounded to the years the calendar can show.
    constexpr int64_t kMaxSeconds = 253'402'300'799;  // 9999-12-31 23:59:59 UTC
    // Clamped before the conversion to microseconds, which multiplies by 1,000,000 and would
    // overflow for a huge value.
    const int64_t secs = std::clamp<int64_t>(*stime, -kMaxSeconds, kMaxSeconds);
    return RecordClock::toLocal(UtcDateTime{std::chrono::seconds{secs}});
  }
  return RecordClock::now();
}

}  // namespace moravin
