// Turns a failure into the envelope the caller receives: a 404 becomes "urlNotFound",
// a connection failure "noInternetConnection", a 500 "serverError" (errorid 0 each);
// any other server status keeps the status as errorid with the client's message; a
// time-out reads "serverNotResponding". Texts are translated. UI thread.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "net/http/api_exception.h"
#include "net/http/base_entity.h"

namespace moravin {

class FailureMapper final {
 public:
  FailureMapper() = delete;

  // The failures of the HTTP client, tested in a fixed order (see the .cc).
  [[nodiscard]] static BaseEntity fromApiException(const ApiException& failure);
  // A failure raised by our own code around the client (never expected): its text.
  [[nodiscard]] static BaseEntity fromUnexpected(const std::exception& error);
  // Whether an error envelope is the one a 404 becomes: the address names nothing there.
  [[nodiscard]] static bool isNotFound(std::int64_t errorid, const std::string& errordesc);
};

}  // namespace moravin
