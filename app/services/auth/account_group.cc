/*
 * Reads a group sign-in from the service's reply or from the stored text, and writes the stored
 * form. Both readers share one member list, and only the reply's cookie is decoded.
 */
#include "services/auth/account_group.h"

#include "services/auth/json_field.h"
#include "utils/encrypt_util/encrypt_util.h"

namespace moravin {

std::optional<AccountGroup> AccountGroup::fromJson(const nlohmann::json& object) {
  // This first puts the still encoded cookie into groupCookie; the decoded one replaces it below,
  // and a failed decode discards the whole group.
  AccountGroup group = fromLocalJson(object);
  auto cookie = EncryptUtil::decodeBase64(JsonField::text(object, "group_cookie"));
  if (!cookie) return std::nullopt;
  group.groupCookie = std::move(*cookie);
  return group;
}

AccountGroup AccountGroup::fromLocalJson(const nlohmann::json& object) {
  AccountGroup group;
  group.groupId = JsonField::text(object, "group_id");
  group.adminUmid = JsonField::text(object, "admin_umid");
  group.groupNickname = JsonField::text(object, "group_nickname");
  group.groupName = JsonField::text(object, "group_name");
  group.groupCookie = JsonField::text(object, "group_cookie");
  group.groupType = JsonField::integer(object, "group_type");
  return group;
}

nlohmann::ordered_json AccountGroup::toJson() const {
  return {{"group_id", groupId},           {"admin_umid", adminUmid}, {"group_nickname", groupNickname},
          {"group_name", groupName},       {"group_type", groupType}};
}

}  // namespace moravin
