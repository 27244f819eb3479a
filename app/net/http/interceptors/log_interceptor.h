// The traffic log: each request (method, address, query, headers, body), each reply
// status and body and each failure, written to the application log at debug level.
// Every secret is masked on the way: the cookie and token headers, passwords,
// verification codes, sign-in tokens, deletion ids, personal ids and e-mail addresses,
// in headers, query values and JSON members at any depth. Masking is pure and runs on
// any thread; the on* writers run on the UI thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "net/http/http_request.h"

namespace moravin {

class LogInterceptor final {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr const char* kTopic = "http";

  LogInterceptor() = delete;

  // A header, query or member name whose value never reaches the log: every name the
  // application's redaction knows plus the service's own secret members.
  [[nodiscard]] static bool isSecretName(std::string_view name);
  // Copy with secret members masked and other texts passed through the redaction;
  // nesting beyond the redaction's depth is masked whole.
  [[nodiscard]] static Json maskJson(const Json& value);
  // maskJson as compact text, cut to at most `maxBytes` (on a character boundary).
  [[nodiscard]] static std::string maskedJsonText(const Json& value, std::size_t maxBytes);
  // Free text (a body that is not JSON) redacted and cut the same way.
  [[nodiscard]] static std::string maskedText(std::string_view text, std::size_t maxBytes);
  // The request's address with the query, secret values masked.
  [[nodiscard]] static std::string maskedUrl(const HttpRequest& request);
  // The whole request as one log line (what onRequest writes).
  [[nodiscard]] static std::string requestLine(const HttpRequest& request);

  static void onRequest(const HttpRequest& request);
  // `bodyLogText` is already masked (ReplyDecoder::Decoded::logText or maskedText).
  static void onResponse(const HttpRequest& request, int status, const std::string& bodyLogText);
  static void onError(const HttpRequest& request, const std::string& errordesc);
};

}  // namespace moravin
