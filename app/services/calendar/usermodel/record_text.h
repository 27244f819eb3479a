// Small text helpers shared by the three records. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

class RecordText {
 public:
  // "null" for an absent value, else its decimal or text form (as log lines show them).
  [[nodiscard]] static std::string show(const std::optional<int64_t>& v);
  [[nodiscard]] static std::string show(const std::optional<std::string>& v);

  // The value as JSON, null when absent.
  template <typename T>
  [[nodiscard]] static nlohmann::ordered_json json(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
  }

  // Every occurrence of `from` replaced by `to`.
  [[nodiscard]] static std::string replaceAll(std::string text, std::string_view from, std::string_view to);

  // The modification time of a day item or note: the UTC text as local time; when empty or
  // unreadable the server time (epoch seconds); when that is absent as well, now.
  [[nodiscard]] static LocalDateTime modifyTime(const std::optional<std::string>& mdate,
                                                const std::optional<int64_t>& stime);
};

}  // namespace moravin
