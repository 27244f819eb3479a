/*
 * Converts a repeat rule to and from its JSON map. Reading has two steps: a wrong type in one of
 * the chained members rejects the whole map, then numbers are brought into range singly, so a bad
 * number costs only itself. Writing takes the members as they stand.
 */
#include "services/calendar/usermodel/rrule.h"

#include <glib.h>

#include "services/calendar/usermodel/json_fields.h"

namespace moravin {

nlohmann::ordered_json RRULE::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // A default-constructed JSON value is null, so an absent text still gets its key, and fromJson
  // reads that null back as absent.
  j["FREQ"] = FREQ ? nlohmann::ordered_json(*FREQ) : nlohmann::ordered_json();
  j["LUNARFREQ"] = LUNARFREQ ? nlohmann::ordered_json(*LUNARFREQ) : nlohmann::ordered_json();
  if (BYMONTHDAY) j["BYMONTHDAY"] = *BYMONTHDAY;
  if (BYWEEK) j["BYWEEK"] = *BYWEEK;
  if (BYMONTH) j["BYMONTH"] = *BYMONTH;
  if (COUNT) j["COUNT"] = *COUNT;
  if (CUSTOMCOUNT) j["CUSTOMCOUNT"] = *CUSTOMCOUNT;
  if (UNTIL) j["UNTIL"] = *UNTIL;
  return j;
}

namespace {

// Both bounds are inclusive and an absent value passes untouched: with 1-12, 12 stays and 13
// becomes absent.
void dropOutside(std::optional<int64_t>& value, int64_t low, int64_t high, const char* name) {
  if (value && (*value < low || *value > high)) {
    g_warning("repeat rule: %s %lld outside %lld-%lld ignored", name, static_cast<long long>(*value),
              static_cast<long long>(low), static_cast<long long>(high));
    value.reset();
  }
}

void capAt(std::optional<int64_t>& value, int64_t high, const char* name) {
  if (value && *value > high) {
    g_warning("repeat rule: %s %lld capped at %lld", name, static_cast<long long>(*value),
              static_cast<long long>(high));
    value = high;
  }
}

}  // namespace

std::optional<RRULE> RRULE::fromJson(const nlohmann::ordered_json& map) {
  if (!map.is_object()) return std::nullopt;
  RRULE r;
  const bool typesOk = JsonFields::readText(map, "FREQ", r.FREQ) &&
                       JsonFields::readText(map, "LUNARFREQ", r.LUNARFREQ) &&
                       JsonFields::readInt(map, "BYMONTHDAY", r.BYMONTHDAY) &&
                       JsonFields::readText(map, "BYWEEK", r.BYWEEK) &&
                       JsonFields::readInt(map, "BYMONTH", r.BYMONTH) &&
                       JsonFields::readInt(map, "COUNT", r.COUNT) &&
                       JsonFields::readInt(map, "CUSTOMCOUNT", r.CUSTOMCOUNT);
  if (!typesOk) return std::nullopt;
  // An end that cannot be read leaves the rest of the rule standing (an endless series).
  if (!JsonFields::readText(map, "UNTIL", r.UNTIL)) g_warning("repeat rule: UNTIL that is not text ignored");
  // The upper end is left open here so that large intervals reach the cap instead of being
  // dropped: 0 becomes absent, 50000 becomes 10000.
  dropOutside(r.CUSTOMCOUNT, 1, INT64_MAX, "CUSTOMCOUNT");
  capAt(r.CUSTOMCOUNT, kMaxCustomCount, "CUSTOMCOUNT");
  dropOutside(r.BYMONTH, 1, 12, "BYMONTH");
  dropOutside(r.BYMONTHDAY, 1, 31, "BYMONTHDAY");
  // Only the upper end is limited: a COUNT of 0 or below stays as read.
  capAt(r.COUNT, kMaxCount, "COUNT");
  return r;
}

}  // namespace moravin
