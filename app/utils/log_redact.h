// Masks secrets and personal identifiers before anything reaches a log: cookies, tokens,
// passwords, verification codes, account/device ids and e-mail addresses, in header
// lists, JSON values and free text (URLs, query strings, WebSocket frames). Pure
// functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moravin {

class LogRedact final {
 public:
  static constexpr std::string_view kMask = "***";

  LogRedact() = delete;

  // True for a header, JSON member or query parameter name whose value must not be
  // logged ("Cookie", "token", "password", "verifycode", "uid", "u_mid", ...); case and
  // '-'/'_' spelling are ignored.
  [[nodiscard]] static bool isSensitiveName(std::string_view name);

  // Copies with the values of sensitive names replaced by kMask.
  [[nodiscard]] static std::map<std::string, std::string> headers(const std::map<std::string, std::string>& in);
  [[nodiscard]] static std::vector<std::pair<std::string, std::string>> headers(
      const std::vector<std::pair<std::string, std::string>>& in);
  // Walks objects and arrays; a sensitive member's whole value (even an object) is
  // masked, and strings elsewhere are passed through text().
  [[nodiscard]] static nlohmann::ordered_json json(const nlohmann::ordered_json& in);
  // Free text: a JSON document is masked as JSON; otherwise every `name=value`,
  // `name: value` or `"name":"value"` with a sensitive name has its value masked (cookie
  // and authorization values up to the end of the line), and e-mail addresses are masked.
  [[nodiscard]] static std::string text(std::string_view in);
};

}  // namespace moravin
