/*
 * Reads an event's reminder text in any of its stored forms and writes it back as JSON. parse
 * tries the legacy duration first, then plain JSON, then JSON after URL decoding, and returns an
 * empty value with a log line when none fits. The legacy form becomes a list with one advance, so
 * callers find both kinds in the same members.
 */
#include "services/calendar/usermodel/reminder_ex.h"

#include <glib.h>

#include <array>
#include <charconv>

#include "services/calendar/usermodel/json_fields.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

// One signed decimal number at `pos`; advances `pos`. False on no digits or overflow.
bool readSigned(std::string_view text, size_t& pos, int64_t& out) {
  size_t start = pos;
  if (pos < text.size() && text[pos] == '+') {
    ++pos;
    // from_chars accepts a leading minus but not a plus, so the plus is left out of the range it
    // gets.
    start = pos;
  } else if (pos < text.size() && text[pos] == '-') {
    ++pos;
  }
  size_t digitsStart = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  // A sign without digits fails here.
  if (pos == digitsStart) return false;
  const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + pos, out);
  return ec == std::errc() && ptr == text.data() + pos;
}

// Matches ^P([-+]?\d+)DT([-+]?\d+)H([-+]?\d+)M([-+]?\d+)S (anything may follow).
bool parseLegacy(std::string_view text, std::array<int64_t, 4>& numbers) {
  static constexpr std::array<char, 4> kAfter = {'D', 'H', 'M', 'S'};
  if (text.empty() || text[0] != 'P') return false;
  size_t pos = 1;
  // "P-1DT9H0M0S" gives -1, 9, 0 and 0; the T is expected only once, after the day's D.
  for (size_t i = 0; i < 4; ++i) {
    if (!readSigned(text, pos, numbers[i])) return false;
    if (pos >= text.size() || text[pos] != kAfter[i]) return false;
    ++pos;
    if (i == 0) {
      if (pos >= text.size() || text[pos] != 'T') return false;
      ++pos;
    }
  }
  return true;
}

}  // namespace

std::string ReminderEx::decodeUrl(std::string_view text) {
  std::string plus(text);
  // Done before unescaping, so that an encoded plus (%2B) survives as a plus and does not turn
  // into a blank.
  for (char& ch : plus) {
    if (ch == '+') ch = ' ';
  }
  std::string result;
  gchar* decoded = g_uri_unescape_string(plus.c_str(), nullptr);
  // GLib returns null for a bad escape. A text with a NUL inside is refused because c_str() would
  // pass on only the part before it. In each of these cases the text is kept undecoded.
  if (decoded != nullptr && g_utf8_validate(decoded, -1, nullptr) && plus.find('\0') == std::string::npos) {
    result = decoded;
  } else {
    g_warning("decodeUrl exception: not a valid encoded text");
    result = std::string(text);
  }
  g_free(decoded);
  StringUtil::replaceAll(result, "\r\n", "\n");
  return result;
}

nlohmann::ordered_json ReminderEx::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["h"] = JsonFields::orNull(h);
  j["m"] = JsonFields::orNull(m);
  if (list) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const auto& a : *list) items.push_back(a.toJson());
    j["list"] = std::move(items);
  } else {
    j["list"] = nullptr;
  }
  return j;
}

ReminderEx ReminderEx::parse(std::string_view text) {
  ReminderEx r;
  std::array<int64_t, 4> legacy{};
  if (parseLegacy(text, legacy)) {
    // The fourth number, the seconds, must be there for the form to match but is not kept.
    r.h = legacy[1];
    r.m = legacy[2];
    ReminderAdvance a;
    a.d = legacy[0];  // kept as written, not negated
    a.h = legacy[1];
    a.m = legacy[2];
    r.list = std::vector<ReminderAdvance>{a};
    return r;
  }

  std::optional<nlohmann::ordered_json> map = JsonFields::parse(text);
  // The undecoded text goes first, because decoding would alter a plus or percent sign inside
  // plain JSON.
  if (!map || !map->is_object()) map = JsonFields::parse(decodeUrl(text));
  if (!map || !map->is_object()) {
    g_warning("reminder: undecodable text ignored");
    return r;
  }
  if (!JsonFields::readInt(*map, "h", r.h)) g_warning("reminder: \"h\" is not an integer");
  if (!JsonFields::readInt(*map, "m", r.m)) g_warning("reminder: \"m\" is not an integer");
  // An empty list reads as absent, so toJson writes it back as null.
  if (const auto* items = JsonFields::find(*map, "list")) r.list = ReminderAdvance::fromJsonList(*items);
  return r;
}

}  // namespace moravin
