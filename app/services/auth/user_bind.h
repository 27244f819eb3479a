// One sign-in method bound to the account (e-mail, WeChat, Google or Apple). Plain
// value; read from the account-information reply, never stored.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace moravin {

struct UserBind {
  std::int64_t id = 0;    // the binding's id, used to unbind it
  int type = 0;           // login type 1 e-mail, 2 WeChat, 3 Google, 4 Apple
  std::string loginId;    // e-mail address or the outside service's account id

  [[nodiscard]] static UserBind fromJson(const nlohmann::json& object);
  // Entries that are not objects are skipped; anything but an array gives no list.
  [[nodiscard]] static std::vector<UserBind> listFromJson(const nlohmann::json& array);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  friend bool operator==(const UserBind&, const UserBind&) = default;
};

}  // namespace moravin
