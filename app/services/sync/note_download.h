// A note as the data server sends it, in a sync download or as one version of the note
// history, and its conversion into a local record. Title, content and extras arrive in
// the wire encoding. Every member is optional; one of the wrong type makes the record
// unreadable. Plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/calendar/usermodel/note_table.h"

namespace moravin {

struct NoteDownload {
  using Json = nlohmann::ordered_json;

  std::optional<std::string> u_mid;
  std::optional<std::string> c_id;
  std::optional<std::string> s_id;
  std::optional<std::int64_t> s_account_id;
  std::optional<std::string> title;     // wire-encoded
  std::optional<std::string> content;   // wire-encoded
  std::optional<std::string> bkgnd_color;
  std::optional<std::string> ext_info;  // wire-encoded JSON text
  std::optional<std::int64_t> status;
  std::optional<std::int64_t> type;
  std::optional<std::string> cdate;
  std::optional<std::string> mdate;
  std::optional<std::int64_t> last_time;

  [[nodiscard]] static std::optional<NoteDownload> fromJson(const Json& object, std::string* error = nullptr);
  [[nodiscard]] static std::optional<std::vector<NoteDownload>> listFromJson(const Json& list,
                                                                            std::string* error = nullptr);
  [[nodiscard]] Json toJson() const;

  // The local record of a sync download: texts decoded, extras parsed, u_id 0 when
  // absent, nt_id and pj_id 0, not modified; history is left to the note service.
  [[nodiscard]] std::shared_ptr<NoteTable> toNoteTable() const;
  // The same for a history version, which has no owner and no server id, and whose
  // u_id stays absent when the version names no sub-account.
  [[nodiscard]] std::shared_ptr<NoteTable> toHistoryNoteTable() const;
};

}  // namespace moravin
