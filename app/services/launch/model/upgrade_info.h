// The "package" member of the update check's reply: the offered version, its download
// page and release notes, and the two values derived from the version (display
// version "2.1.0" and build number 57). Plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moravin {

struct UpgradeInfo {
  std::string version;  // four numbers, e.g. "2.1.0.57"
  std::string url;      // download page
  std::string md5;      // read, not used
  std::string hint;     // release notes shown in the dialog
  std::int64_t silent = 0;  // read, not used
  std::int64_t force = 0;   // 1: a forced update
  // From the first match of four digit groups with any one character between them;
  // both absent without a match.
  std::optional<std::string> displayVersion;
  std::optional<std::int64_t> build;

  // Nothing when `json` is not an object or a member has another type (absent and
  // null members keep their defaults).
  [[nodiscard]] static std::optional<UpgradeInfo> fromJson(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // The derivation: display version and build of a version text. The build is read
  // without overflow; a number too large for 64 bits counts as 0.
  static void deriveFromVersion(std::string_view version, std::optional<std::string>& displayVersion,
                                std::optional<std::int64_t>& build);
  // A decimal number as a build (surrounding blanks allowed); 0 when it is none or
  // does not fit.
  [[nodiscard]] static std::int64_t parseBuild(std::string_view text);
};

}  // namespace moravin
