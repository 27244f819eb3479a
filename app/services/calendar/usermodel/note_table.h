// A stored note with title, lines and colours. Plain mutable record, shared by reference
// (std::shared_ptr) between the note service and its record box; once put into a box it is
// bound to that box and key (the box enforces it). UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/note_info.h"
#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

class NoteTable {
 public:
  // Every field may be absent; a new note starts with the numbers at 0 and not modified.
  // The comments give the field's index in the record box.
  std::optional<int64_t> nt_id = 0;           // 0  the cloud's row number
  std::optional<int64_t> u_id = 0;            // 1  sub-account (data space)
  std::optional<int64_t> pj_id = 0;           // 2  project number, carried
  std::optional<std::string> u_mid;           // 3  owner's sync id
  std::optional<std::string> nt_mid;          // 4  member id from the cloud, carried
  std::optional<int64_t> nt_status = 0;       // 5  1 active, 2 deleted
  std::optional<int64_t> nt_type = 0;         // 6  1 for every note the system creates
  std::optional<std::string> nt_unique_id;    // 7  "note_yyyyMMdd-HHmmss-SSS"
  std::optional<std::string> nt_bgcolor;      // 8  hex in blue-green-red order
  std::optional<std::string> nt_title;        // 9
  std::optional<std::string> nt_content;      // 10 lines in the line markup
  std::optional<std::string> nt_info;         // 11 colours JSON {bgColor, textColor}
  std::optional<std::string> nt_cdate;        // 12 creation time, UTC text
  std::optional<std::string> nt_mdate;        // 13 modification time, UTC text
  std::optional<int64_t> nt_stime = 0;        // 14 server time, epoch seconds
  std::optional<bool> nt_mtime = false;       // 15 modified since the last upload
  std::optional<std::string> nt_history;      // 16 {"history": [...]} newest first
  // 17 the content as the service last held it, while nt_mtime: what the local edit was
  // made from, so a download merges against it. Local only; absent once synced.
  std::optional<std::string> nt_synced;
  // 18-22 the title, colours, status and type as the service last held them, beside
  // nt_synced (absent in a record stored before they were kept: then unknown). Local only.
  std::optional<std::string> nt_synced_title;
  std::optional<std::string> nt_synced_bgcolor;
  std::optional<std::string> nt_synced_info;
  std::optional<int64_t> nt_synced_status;
  std::optional<int64_t> nt_synced_type;
  // 23, 24 the upload text and id of the upload whose answer has not come, as it_sent and
  // it_sent_id of a day.
  std::optional<std::string> nt_sent;
  std::optional<std::string> nt_sent_id;

  // Derived from nt_info by initInfo(); never stored.
  NoteInfo info;

  // Texts default to "", u_id, nt_status, nt_type, nt_stime to 0; nt_info is parsed.
  // nt_id, pj_id, nt_mtime and nt_history are not read and stay absent.
  [[nodiscard]] static std::shared_ptr<NoteTable> fromLocalJson(const nlohmann::ordered_json& map);

  // nullopt for an absent, non-list or empty list; else fromLocalJson of each map element
  // (an element that is not a map is skipped with a log line).
  [[nodiscard]] static std::optional<std::vector<std::shared_ptr<NoteTable>>> fromJsonList(
      const nlohmann::ordered_json& list);

  // 13 fields: u_mid, u_id, nt_mid, nt_unique_id, nt_title, nt_content, nt_bgcolor, nt_info,
  // nt_status, nt_type, nt_cdate, nt_mdate, nt_stime (so a history entry never holds history).
  [[nodiscard]] nlohmann::ordered_json toLocalJson() const;

  // The compact map {"nt_unique_id", "nt_title", "nt_content", "nt_bgcolor"}.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // info becomes empty, or parsed from nt_info when that is non-empty and not "null".
  void initInfo();

  // nt_mdate as local time; else nt_stime (epoch seconds); else now.
  [[nodiscard]] LocalDateTime modifyTime() const;

  // "nt_unique_id => <id>\nu_id => <u_id>\nu_mid => <u_mid>" for logs.
  [[nodiscard]] std::string toString() const;
};

void to_json(nlohmann::ordered_json& j, const NoteTable& note);

}  // namespace moravin
