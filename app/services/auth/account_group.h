// The group sign-in of a member of a shared account group. Plain value. The group
// cookie is a secret: the stored JSON form never holds it (AuthGroupService keeps
// it in the desktop's secret storage).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace moravin {

struct AccountGroup {
  std::string groupId;
  std::string adminUmid;      // owner of the group's synced data
  std::string groupNickname;  // stored, not shown
  std::string groupName;
  std::string groupCookie;    // cookie under which group data is synchronised
  std::int64_t groupType = 0; // stored, not interpreted

  // The service's reply: "group_cookie" is Base64 and decoded here; nothing when
  // it does not decode (the reply counts as unreadable).
  [[nodiscard]] static std::optional<AccountGroup> fromJson(const nlohmann::json& object);
  // The stored form; a "group_cookie" member left by an older store is still read.
  [[nodiscard]] static AccountGroup fromLocalJson(const nlohmann::json& object);
  // The stored form without the cookie, keys in their fixed order.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  friend bool operator==(const AccountGroup&, const AccountGroup&) = default;
};

}  // namespace moravin
