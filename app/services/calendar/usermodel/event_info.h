// The parsed extras of an event (ev_info): completed and removed occurrence dates, countdown
// kind, system-calendar id. Plain value; changing the sets rewrites CMPEDATE/DELDATE at once,
// but the event's ev_info text only changes when the caller assigns it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace moravin {

class EventInfo {
 public:
  std::optional<std::string> CMPEDATE;        // completed occurrence dates yyyyMMdd joined by ","
  std::optional<std::string> DELDATE;         // removed occurrence dates yyyyMMdd joined by ","
  std::optional<bool> NOTIFYWECHAT;
  std::optional<int64_t> COUNTDOWNTYPE;       // an ECountdownType value
  std::optional<int64_t> COUNTDOWNSHOWTYPE;
  std::optional<std::string> SYSHASH;         // id of the imported system-calendar event

  // Members from the map; SYSHASH is the text form of whatever value is there. The date sets
  // start empty (see initCompleteDate/initDeleteDate). nullopt when a member has another type.
  [[nodiscard]] static std::optional<EventInfo> fromJson(const nlohmann::ordered_json& map);

  // Only the present members, in the order above.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // Rebuild a set from its text (split at ","), clearing it first.
  void initCompleteDate();
  void initDeleteDate();

  // False for an empty date; else whether the date with every "-" removed is completed.
  [[nodiscard]] bool isCompleteDate(std::string_view date) const;

  // Add or remove the date (every "-" removed) and rewrite the joined text.
  void addCompleteDate(std::string_view date);
  void removeCompleteDate(std::string_view date);
  void addDeleteDate(std::string_view date);
  void removeDeleteDate(std::string_view date);

  // Rewrite CMPEDATE / DELDATE as the set joined by "," in insertion order.
  void makeCompleteDate();
  void makeDeleteDate();

  // The sets in insertion order.
  [[nodiscard]] const std::vector<std::string>& completeDates() const { return completeDates_; }
  [[nodiscard]] const std::vector<std::string>& deleteDates() const { return deleteDates_; }

 private:
  std::vector<std::string> completeDates_;
  std::vector<std::string> deleteDates_;
};

}  // namespace moravin
