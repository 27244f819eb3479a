/*
 * Turns members of client JSON into plain values and record keys. A missing or mistyped member
 * gives a default, not an exception, so a caller that must tell absent from zero or empty has to
 * look itself.
 */
#include "service/sync_wire.h"

#include <charconv>

namespace moravin::service::wire {

std::int64_t integer(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto it = object.find(key);
  // A number written 3.0 or the text "3" is no integer here and gives 0.
  return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::string text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const char* idKey(RecordKind kind) {
  switch (kind) {
    case RecordKind::data: return "sUniqueID";
    case RecordKind::event: return "e_cid";
    case RecordKind::note: return "c_id";
  }
  return "";
}

std::string dayKey(const std::string& uniqueId, std::int64_t sub) { return uniqueId + "-" + std::to_string(sub); }

std::string recordKey(RecordKind kind, const Json& record) {
  // Id "x7" with sub-account 3 gives "x7-3"; without an s_account_id it gives "x7-0".
  return kind == RecordKind::data ? dayKey(text(record, idKey(kind)), integer(record, "s_account_id"))
                                  : text(record, idKey(kind));
}

std::optional<std::int64_t> decimal(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // A number out of range fails by ec, "12a" by ptr stopping early; "-5" passes, "+5" does not.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

Reply badRequest(const std::string& why) { return Reply::failure(errorid::kBadRequest, why, 400); }

Reply storeFailed() { return Reply::failure(errorid::kServerError, "the store failed", 500); }

}  // namespace moravin::service::wire
