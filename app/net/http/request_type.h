// The HTTP method of a call. Plain enum; any thread.
#pragma once

namespace moravin {

enum class RequestType { get, post, put, delete_ };

[[nodiscard]] constexpr const char* methodName(RequestType type) {
  switch (type) {
    case RequestType::get: return "GET";
    case RequestType::post: return "POST";
    case RequestType::put: return "PUT";
    case RequestType::delete_: return "DELETE";
  }
  return "GET";
}

}  // namespace moravin
