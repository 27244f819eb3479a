/*
 * Converts sub-accounts between JSON and SubAccount values; listFromStoredText() unwraps the
 * "vdata" object that storedText() writes and hands its array to the same listFromJson() that
 * reads a bare one.
 */
#include "services/auth/sub_account.h"

#include "services/auth/json_field.h"

namespace moravin {
namespace {
constexpr std::size_t kMaxSubAccounts = 10'000;  // the service allows a few dozen
}  // namespace

SubAccount SubAccount::fromJson(const nlohmann::json& object) {
  SubAccount sub;
  sub.id = JsonField::integer(object, "id");
  sub.name = JsonField::text(object, "name");
  sub.readonly = JsonField::flag(object, "readonly");
  return sub;
}

nlohmann::ordered_json SubAccount::toJson() const {
  return {{"id", id}, {"name", name}, {"readonly", readonly}};
}

std::vector<SubAccount> SubAccount::listFromJson(const nlohmann::json& array) {
  std::vector<SubAccount> list;
  if (!array.is_array()) return list;
  for (const auto& entry : array) {
    // The cap counts entries kept, not entries seen: [5, {…}] gives a list of one, as the 5 is
    // skipped.
    if (list.size() >= kMaxSubAccounts) break;
    if (entry.is_object()) list.push_back(fromJson(entry));
  }
  return list;
}

std::string SubAccount::storedText(const std::vector<SubAccount>& list) {
  // Starts as an explicit array so that an empty list is written as [] and not as null.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& sub : list) array.push_back(sub.toJson());
  // Replace rather than throw on a name that is not UTF-8.
  return nlohmann::ordered_json{{"vdata", std::move(array)}}.dump(-1, ' ', false,
                                                                  nlohmann::json::error_handler_t::replace);
}

std::vector<SubAccount> SubAccount::listFromStoredText(std::string_view text) {
  if (text.empty()) return {};
  // Malformed text gives a discarded value instead of throwing; it is not an object, so the caller
  // gets an empty list, the same as for no sub-accounts.
  const auto document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return {};
  const auto it = document.find("vdata");
  return it != document.end() ? listFromJson(*it) : std::vector<SubAccount>{};
}

}  // namespace moravin
