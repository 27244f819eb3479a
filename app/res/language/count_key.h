// Which form of a counting template to translate. A table keeps the template for counts
// other than 1 under its key ("%d days later") and, for a count of 1, a form under the key
// followed by "_one" or "_other" for each count in order ("afterDays_one",
// "syncSuccess_other_one"); languages without a singular repeat the template there. Pure.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace moravin {

[[nodiscard]] inline std::string countKey(std::string_view key, std::initializer_list<long long> counts) {
  bool one = false;
  std::string suffix;
  for (const long long count : counts) {
    one = one || count == 1;
    suffix += count == 1 ? "_one" : "_other";
  }
  return one ? std::string(key) + suffix : std::string(key);
}

}  // namespace moravin
