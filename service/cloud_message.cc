#include "service/cloud_message.h"

#include <algorithm>
#include <cctype>

#include "app/utils/json_depth.h"

namespace moravin::service {

std::optional<std::string> Request::header(const std::string& name) const {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto it = headers.find(lower);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Request::queryValue(const std::string& name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

nlohmann::ordered_json Request::json() const { return parseJson(body); }

nlohmann::ordered_json parseJson(const std::string& text) {
  if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) return nlohmann::ordered_json::value_t::discarded;
  return nlohmann::ordered_json::parse(text, nullptr, false);
}

Reply Reply::envelope(const nlohmann::ordered_json& vdata, int result, std::int64_t errorid,
                      const std::string& errordesc) {
  nlohmann::ordered_json e = {{"result", result}, {"errorid", errorid}, {"errordesc", errordesc}};
  if (!vdata.is_null()) e["vdata"] = vdata;
  return json(e);
}

Reply Reply::failure(std::int64_t errorid, const std::string& errordesc, int status) {
  Reply r = envelope(nullptr, 0, errorid, errordesc);
  r.status = status;
  return r;
}

Reply Reply::json(const nlohmann::ordered_json& value) {
  Reply r;
  // Stored records may hold any bytes a client sent: never throw on bad UTF-8.
  r.body = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return r;
}

Reply Reply::text(std::string body, std::string contentType, int status) {
  Reply r;
  r.status = status;
  r.contentType = std::move(contentType);
  r.body = std::move(body);
  return r;
}

Reply Reply::redirect(int status, const std::string& location) {
  Reply r = envelope("moved");
  r.status = status;
  r.headers.emplace_back("Location", location);
  return r;
}

}  // namespace moravin::service
