// The reply envelope in memory: result (1 = success), the server's errorid and
// errordesc, and the payload "vdata" when present and not empty. Every outcome of a
// request, transport failures included, ends as one of these. Plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace moravin {

struct BaseEntity {
  // errorid of a reply whose sign-in is no longer valid.
  static constexpr std::int64_t kTokenInvalid = -1002;

  std::int64_t result = 0;
  std::int64_t errorid = 0;
  std::string errordesc;
  // Set only when "vdata" is present and not null, "", [] or {}.
  std::optional<nlohmann::ordered_json> vdata;

  [[nodiscard]] bool succeeded() const { return result == 1; }

  // result 0 with the given failure.
  [[nodiscard]] static BaseEntity failure(std::int64_t errorid, std::string errordesc) {
    BaseEntity e;
    e.errorid = errorid;
    e.errordesc = std::move(errordesc);
    return e;
  }
};

}  // namespace moravin
