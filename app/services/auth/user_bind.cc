/*
 * Converts the account's sign-in bindings between JSON and UserBind, with a cap on how many one
 * reply can bring in.
 */
#include "services/auth/user_bind.h"

#include "services/auth/json_field.h"

namespace moravin {
namespace {
constexpr std::size_t kMaxBinds = 1000;  // an account has a handful of sign-in methods
}  // namespace

UserBind UserBind::fromJson(const nlohmann::json& object) {
  UserBind bind;
  bind.id = JsonField::integer(object, "id");
  bind.type = static_cast<int>(JsonField::integer(object, "type"));
  bind.loginId = JsonField::text(object, "login_id");
  return bind;
}

std::vector<UserBind> UserBind::listFromJson(const nlohmann::json& array) {
  std::vector<UserBind> list;
  if (!array.is_array()) return list;
  for (const auto& entry : array) {
    // The cap counts kept entries, so skipped non-objects do not use it up; after 1000 binds the
    // rest of the array is dropped.
    if (list.size() >= kMaxBinds) break;
    if (entry.is_object()) list.push_back(fromJson(entry));
  }
  return list;
}

nlohmann::ordered_json UserBind::toJson() const {
  return {{"id", id}, {"type", type}, {"login_id", loginId}};
}

}  // namespace moravin
