/*
 * Reads the deletion id only from a string and writes the key only when there is an id, so a
 * record without one becomes an empty object.
 */
#include "modules/mine/models/logoff_account.h"

namespace moravin {

LogoffAccount LogoffAccount::fromJson(const nlohmann::json& object) {
  LogoffAccount account;
  if (object.is_object()) {
    const auto it = object.find("deleteid");
    if (it != object.end() && it->is_string()) account.deleteid = it->get<std::string>();
  }
  return account;
}

nlohmann::ordered_json LogoffAccount::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (deleteid) json["deleteid"] = *deleteid;
  return json;
}

}  // namespace moravin
