// One outgoing request as the interceptors see and change it: method, address, query
// parameters, headers and body. Built by BaseClient per call. Plain value; UI thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http/multipart_form.h"
#include "net/http/request_type.h"

namespace moravin {

// Header name and value; a name without a value is not sent but still counts as set
// (a call that sets "cookie" that way gets neither the account cookie nor "token").
using Headers = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Query parameters in the order they are sent; values are raw text, encoded when sent.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  RequestType type = RequestType::get;
  std::string url;  // base URL plus path, without the query
  QueryParameters query;
  Headers headers;
  std::optional<nlohmann::ordered_json> data;  // JSON body (not sent with GET)
  std::optional<MultipartForm> form;           // multipart body instead of data

  // Header names compare without regard to letter case.
  [[nodiscard]] bool hasHeader(std::string_view name) const;
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  // Adds the header unless one of that name is already set.
  void addHeaderIfAbsent(std::string name, std::string value);
  // Removes every header of that name; returns whether one was there.
  bool removeHeader(std::string_view name);

  // The address with the query appended, every name and value percent-encoded as a
  // component.
  [[nodiscard]] std::string fullUrl() const;
};

}  // namespace moravin
