/*
 * Turns an account refresh reply into a UserInfo, all or nothing: the members are checked in turn,
 * and the first of a wrong type ends the read without a result. A JSON null counts as absent.
 */
#include "services/auth/user_info.h"

#include "utils/encrypt_util/encrypt_util.h"

namespace moravin {
namespace {

// Reads a member of the expected kind: absent leaves `out` empty; true when the member
// is absent or of the right kind.
bool readText(const nlohmann::ordered_json& object, const char* key, std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<UserInfo> UserInfo::fromJson(const nlohmann::ordered_json& object) {
  if (!object.is_object()) return std::nullopt;
  UserInfo info;
  if (!readText(object, "name", info.name) || !readText(object, "group_id", info.groupId) ||
      !readText(object, "user_type", info.userType)) {
    return std::nullopt;
  }
  // Read into a local first, because the field holds the decoded form and not the Base64 text.
  std::optional<std::string> cookie;
  if (!readText(object, "cookie", cookie)) return std::nullopt;
  if (cookie && !cookie->empty()) {
    info.cookie = EncryptUtil::decodeBase64(*cookie);
    if (!info.cookie) return std::nullopt;
  }
  if (const auto it = object.find("wechat_sub"); it != object.end() && !it->is_null()) {
    if (!it->is_boolean()) return std::nullopt;
    info.wechatSub = it->get<bool>();
  }
  if (const auto it = object.find("users"); it != object.end() && !it->is_null()) {
    if (!it->is_array()) return std::nullopt;
    // Only the array itself must have the right type; entries in it that are not objects are
    // dropped without failing the reply.
    info.users = UserBind::listFromJson(*it);
  }
  return info;
}

}  // namespace moravin
