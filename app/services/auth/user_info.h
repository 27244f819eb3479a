// The reply of the two account refreshes (user information, bound sign-ins). Every
// member is optional: an absent one leaves the account's value as it is. Plain value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "services/auth/user_bind.h"

namespace moravin {

struct UserInfo {
  std::optional<std::string> name;
  std::optional<std::string> cookie;  // decoded from Base64
  std::optional<bool> wechatSub;
  std::optional<std::string> groupId;  // read, not used
  std::optional<std::string> userType;
  std::vector<UserBind> users;  // empty when absent or empty

  // Reads a reply object. Nothing when it is not an object, a member has the wrong JSON
  // type, or a non-empty "cookie" is not Base64: a reply that cannot be read changes
  // nothing rather than half of the account. An empty "cookie" counts as absent.
  [[nodiscard]] static std::optional<UserInfo> fromJson(const nlohmann::ordered_json& object);
};

}  // namespace moravin
