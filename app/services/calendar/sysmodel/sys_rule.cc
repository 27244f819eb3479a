/*
 * Reads a repeat rule by cutting the text at ";" and each part at "=", then storing the value in
 * the field its name selects. The pieces are views into the caller's text, and only text values
 * are copied into the rule.
 */
#include "services/calendar/sysmodel/sys_rule.h"

#include <charconv>
#include <vector>

#include "utils/string_util.h"

namespace moravin {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  // Empty pieces are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece.
  while (true) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// A decimal integer with an optional sign and nothing else.
std::optional<std::int64_t> decimal(std::string_view s) {
  // std::from_chars accepts a minus sign but no plus, so "+2" is cut to "2" first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Checking the end pointer rejects trailing characters: "2x" parses as 2 but stops before the
  // "x".
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

// Fields are not reset first, and those set before a bad number stay set: "COUNT=5;INTERVAL=x"
// returns false with COUNT at 5.
bool SysRule::fromString(std::string_view text, std::string* error) {
  for (std::string_view part : split(text, ';')) {
    const std::vector<std::string_view> pieces = split(part, '=');
    if (pieces.size() != 2) continue;
    const std::string_view name = StringUtil::trim(pieces[0]);
    const std::string_view value = pieces[1];
    auto number = [&](std::optional<std::int64_t>& out) {
      const std::optional<std::int64_t> n = decimal(value);
      if (!n) {
        if (error) *error = std::string(name) + " is not a number";
        return false;
      }
      out = n;
      return true;
    };
    if (name == "FREQ") {
      FREQ = std::string(value);
    } else if (name == "BYDAY") {
      BYDAY = std::string(value);
    } else if (name == "BYWEEKNO") {
      BYWEEKNO = std::string(value);
    } else if (name == "UNTIL") {
      UNTIL = std::string(value);
    } else if (name == "WKST") {
      WKST = std::string(value);
    } else if (name == "BYMONTH") {
      if (!number(BYMONTH)) return false;
    } else if (name == "BYMONTHDAY") {
      if (!number(BYMONTHDAY)) return false;
    } else if (name == "COUNT") {
      if (!number(COUNT)) return false;
    } else if (name == "INTERVAL") {
      if (!number(INTERVAL)) return false;
    }
  }
  return true;
}

}  // namespace moravin
