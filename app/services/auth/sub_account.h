// One data space of an account (0 is the default space). Plain value; read from
// the service's list and stored as {"vdata": [...]} in the key-value store.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moravin {

struct SubAccount {
  std::int64_t id = 0;
  std::string name;
  bool readonly = false;  // the user may read but not change this space's records

  [[nodiscard]] static SubAccount fromJson(const nlohmann::json& object);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // Entries that are not objects are skipped; anything but an array gives no list.
  [[nodiscard]] static std::vector<SubAccount> listFromJson(const nlohmann::json& array);
  // The stored form of a list: {"vdata": [...]}.
  [[nodiscard]] static std::string storedText(const std::vector<SubAccount>& list);
  // The "vdata" list of a stored text; empty for an empty or unreadable text.
  [[nodiscard]] static std::vector<SubAccount> listFromStoredText(std::string_view text);

  friend bool operator==(const SubAccount&, const SubAccount&) = default;
};

}  // namespace moravin
