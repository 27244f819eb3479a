// An event as the data server sends it in a sync download, and its conversion into a
// local record. Free text arrives in the wire encoding; the extras ("e_info") are
// query-encoded, sometimes more than once. Every member is optional; one of the wrong
// type makes the record unreadable. Plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/calendar/usermodel/event_table.h"

namespace moravin {

struct EventDownload {
  using Json = nlohmann::ordered_json;

  std::optional<std::int64_t> id;
  std::optional<std::string> u_mid;
  std::optional<std::string> e_cid;
  std::optional<std::string> e_mid;
  std::optional<std::int64_t> s_account_id;
  std::optional<std::string> e_contents;     // wire-encoded
  std::optional<std::string> e_start;
  std::optional<std::string> e_end;
  std::optional<std::string> e_recurrence;   // wire-encoded
  std::optional<std::string> e_reminder_v2;  // wire-encoded
  std::optional<std::string> e_info;         // query-encoded, possibly repeatedly
  std::optional<std::string> e_subs;
  std::optional<std::int64_t> e_status;
  std::optional<std::int64_t> e_type;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  std::optional<std::int64_t> e_last_time;

  [[nodiscard]] static std::optional<EventDownload> fromJson(const Json& object, std::string* error = nullptr);

  // The local record: texts decoded (CR LF as LF), the repeat rule with "LUNAR:FREQ",
  // the extras decoded until a pass changes nothing; not marked modified.
  [[nodiscard]] std::shared_ptr<EventTable> toEventTable() const;

  // Decodes `text` as a query component again and again until a pass leaves it as it
  // is, at most kMaxDecodePasses times (what is left then is kept as it stands).
  [[nodiscard]] static std::string decodeUntilStable(const std::string& text);
  // Clients encode the extras once or twice; each pass costs the text's length, and a
  // text built to shrink by two characters a pass would otherwise take as many passes
  // as half its length (seconds for 64 KB on the UI thread).
  static constexpr int kMaxDecodePasses = 16;
};

}  // namespace moravin
