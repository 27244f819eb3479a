// A stored day item: the lines of one date in one data space. Plain mutable record, shared by
// reference (std::shared_ptr) between the day-item service and its record box. UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

class ItemTable {
 public:
  // Every field may be absent. The comments give the field's index in the record box.
  std::optional<int64_t> it_id;              // 0  the cloud's row number of the day
  std::optional<int64_t> u_id;               // 1  sub-account (data space)
  std::optional<int64_t> pj_id;              // 2  project number, carried
  std::optional<std::string> u_mid;          // 3  owner's sync id, empty without an account
  std::optional<std::string> it_unique_id;   // 4  "zqcal_mdays_" + yyyyMMdd
  std::optional<std::string> it_bgcolor;     // 5  day colour, hex in blue-green-red order
  std::optional<std::string> it_content;     // 6  the lines in the line markup
  std::optional<std::string> it_appinfo;     // 7  carried to and from the cloud
  std::optional<std::string> it_cdate;       // 8  creation time, UTC text
  std::optional<std::string> it_mdate;       // 9  modification time, UTC text
  std::optional<int64_t> it_stime;           // 10 server time, epoch seconds
  std::optional<bool> it_mtime;              // 11 modified since the last upload
  std::optional<std::string> it_history;     // 12 {"history": [...]} newest first
  // 13 the content as the service last held it, while it_mtime: what the local edit was
  // made from, so a download merges against it. Local only; absent once synced.
  std::optional<std::string> it_synced;
  // 14, 15 the colour and extras as the service last held them, beside it_synced (absent
  // in a record stored before they were kept: then unknown). Local only.
  std::optional<std::string> it_synced_bgcolor;
  std::optional<std::string> it_synced_appinfo;
  // 16, 17 the upload text of the upload whose answer has not come (a dropped connection,
  // a time-out, a quit in between) and the id it went with, by which the service answers
  // whether it stored it (SentUpload). Local only; written from just before the page goes
  // until its outcome is known.
  std::optional<std::string> it_sent;
  std::optional<std::string> it_sent_id;

  static constexpr const char* kUniqueIdPrefix = "zqcal_mdays_";

  // nullopt for an absent, non-list or empty list; else one record per map element (an
  // element that is not a map is skipped with a log line). Integers default to 0, texts to "",
  // CR LF in the content becomes LF, it_mtime is true for 1 or true and absent unless an
  // integer or a boolean.
  [[nodiscard]] static std::optional<std::vector<std::shared_ptr<ItemTable>>> fromJsonList(
      const nlohmann::ordered_json& list);

  // The 13 fields in index order, absent values as null.
  [[nodiscard]] nlohmann::ordered_json toLocalJson() const;

  // The lines' texts without markup, joined by "\n" ("" for empty content).
  [[nodiscard]] std::string pureContent() const;

  // it_mdate as local time; else it_stime (epoch seconds); else now.
  [[nodiscard]] LocalDateTime modifyTime() const;

  // "it_unique_id => <id>\nu_id => <u_id>\nu_mid => <u_mid>" for logs.
  [[nodiscard]] std::string toString() const;
};

}  // namespace moravin
