// What the sync routes' handlers share of the wire: the bounds of a request, the members
// of a client's JSON read leniently, how a record is keyed, and the refusals every route
// answers alike.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "service/cloud_message.h"
#include "service/service_store.h"

namespace moravin::service::wire {

using Json = nlohmann::ordered_json;

// Ids and keys longer than this are refused.
constexpr std::size_t kMaxKey = 512;
// A record's key at most: a day item's id, a dash and its sub-account's number.
constexpr std::size_t kMaxRecordKey = kMaxKey + 1 + 20;
// A download or upload names at most this many records (the clients' page).
constexpr std::size_t kMaxPage = 300;

// The member as a whole number (0 when missing or of another type), or as a text (empty).
[[nodiscard]] std::int64_t integer(const Json& object, const char* key);
[[nodiscard]] std::string text(const Json& object, const char* key);

// The member of a record holding the id its device gave it.
[[nodiscard]] const char* idKey(RecordKind kind);
// A day item's key: "<unique id>-<sub-account>".
[[nodiscard]] std::string dayKey(const std::string& uniqueId, std::int64_t sub);
// The key a record is stored under: a day item's dayKey, else its device's id.
[[nodiscard]] std::string recordKey(RecordKind kind, const Json& record);

// A change of an account the handler made: its kind ("sync" for day items, "event",
// "note", "config") and the account's new time.
struct Change {
  std::string mid;
  std::string kind;
  std::int64_t time;
};

// A handler's outcome: the payload of a success envelope, or a whole reply.
struct Outcome {
  std::optional<Json> payload;
  Reply reply;
};

// A whole decimal number and nothing else ("12"); nothing for any other text.
[[nodiscard]] std::optional<std::int64_t> decimal(const std::string& text);

// Input no client sends: the bad-request envelope with HTTP 400.
[[nodiscard]] Reply badRequest(const std::string& why);
// The database failed: nothing was changed.
[[nodiscard]] Reply storeFailed();

}  // namespace moravin::service::wire
