// A repeat rule text of the desktop's calendar ("FREQ=WEEKLY;BYDAY=MO;INTERVAL=2") read
// part by part. Plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class SysRule {
 public:
  std::optional<std::string> FREQ;
  std::optional<std::string> BYDAY;
  std::optional<std::string> BYWEEKNO;
  std::optional<std::int64_t> BYMONTH;
  std::optional<std::int64_t> BYMONTHDAY;
  std::optional<std::int64_t> COUNT;
  std::optional<std::int64_t> INTERVAL;
  std::optional<std::string> UNTIL;
  std::optional<std::string> WKST;

  // Reads "NAME=value" parts separated by ";": a part that is not exactly one name and one
  // value is skipped, the name is trimmed, the value taken as it stands, unknown names are
  // ignored and a later part wins. A number part whose value is not a decimal integer
  // leaves the rule unreadable: false, with the part in `error`.
  bool fromString(std::string_view text, std::string* error = nullptr);
};

}  // namespace moravin
