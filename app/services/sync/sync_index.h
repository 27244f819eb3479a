// The server's index reply: its top-level timestamp and, per kind, the rows the server
// holds with their ids and server times. The rows are nested here because the event
// service already owns a different `EventIndex`. Every member is optional, but one of
// the wrong type makes what it feeds unreadable: a wrong top-level timestamp the whole
// reply, a wrong member inside a kind's part that kind alone, so a garbled index is
// never read as "nothing changed". Plain values; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/sync/wire_field.h"

namespace moravin {

struct SyncIndex {
  using Json = nlohmann::ordered_json;

  struct DataIndex {
    std::optional<std::string> cd_unique_id;  // the day item's unique id
    std::optional<std::string> cd_cdate;      // not used
    std::optional<std::int64_t> cd_mdtoken;   // the server's modification time
    std::optional<std::int64_t> s_account_id;  // absent means 0

    [[nodiscard]] static std::optional<DataIndex> fromJson(const Json& object, std::string* error = nullptr);
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const DataIndex&, const DataIndex&) = default;
  };

  struct EventIndex {
    std::optional<std::string> e_cid;  // the client's id (ev_unique_id)
    std::optional<std::string> e_mid;  // the server's id (ev_mid)
    std::optional<std::int64_t> e_last_time;

    [[nodiscard]] static std::optional<EventIndex> fromJson(const Json& object, std::string* error = nullptr);
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const EventIndex&, const EventIndex&) = default;
  };

  struct NoteIndex {
    std::optional<std::string> c_id;  // the client's id (nt_unique_id)
    std::optional<std::string> s_id;  // the server's id (nt_mid)
    std::optional<std::int64_t> last_time;
    std::optional<std::int64_t> s_account_id;  // not used

    [[nodiscard]] static std::optional<NoteIndex> fromJson(const Json& object, std::string* error = nullptr);
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const NoteIndex&, const NoteIndex&) = default;
  };

  // A kind's part: an absent part or list reads as an empty list, never a missing one.
  template <class Row>
  struct Part {
    std::optional<std::int64_t> count;      // not used
    std::optional<std::int64_t> timestamp;  // not used: the top-level timestamp is
    std::vector<Row> list;

    [[nodiscard]] static std::optional<Part> fromJson(const Json& object, std::string* error = nullptr);
    [[nodiscard]] Json toJson() const;
    friend bool operator==(const Part&, const Part&) = default;
  };

  using DataIndexResp = Part<DataIndex>;
  using EventIndexResp = Part<EventIndex>;
  using NoteIndexResp = Part<NoteIndex>;

  std::optional<std::int64_t> timestamp;
  // Nothing for a part that is present but unreadable.
  std::optional<DataIndexResp> data = DataIndexResp{};
  std::optional<EventIndexResp> event = EventIndexResp{};
  std::optional<NoteIndexResp> note = NoteIndexResp{};

  // Nothing when the payload is not an object or its "timestamp" is not an integer; a
  // kind whose part is unreadable is left empty (with `error` naming the first fault).
  [[nodiscard]] static std::optional<SyncIndex> fromJson(const Json& payload, std::string* error = nullptr);
  [[nodiscard]] Json toJson() const;
};

}  // namespace moravin
