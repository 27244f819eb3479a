/*
 * Prefers the server's words to the client's: a body of {"error": "busy"} gives "busy".
 */
#include "net/http/api_exception.h"

#include <nlohmann/json.hpp>

namespace moravin {

std::string ApiException::toString() const {
  if (!responseBody.empty()) {
    // With exceptions off, malformed text gives a discarded value, which is no object and so leads
    // to the failure message.
    const auto body = nlohmann::json::parse(responseBody, nullptr, /*allow_exceptions=*/false);
    if (body.is_object()) {
      const auto it = body.find("error");
      if (it != body.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        return it->get<std::string>();
      }
    }
  }
  return message;
}

}  // namespace moravin
