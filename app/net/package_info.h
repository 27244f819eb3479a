// The running program's version facts as the project declares them (CMake's project
// version and MORAVIN_BUILD_NUMBER): sent in the User-Agent, the usage reports and the
// update check. Constants; any thread.
#pragma once

#include <string>

#include "app_version.h"

namespace moravin {

class PackageInfo final {
 public:
  PackageInfo() = delete;

  [[nodiscard]] static std::string version() { return MORAVIN_APP_VERSION; }       // "2.1.0"
  [[nodiscard]] static std::string buildNumber() { return MORAVIN_APP_BUILD_NUMBER; }  // "57"
  // Version, "." and build number: "2.1.0.57".
  [[nodiscard]] static std::string versionWithBuild() { return version() + "." + buildNumber(); }
};

}  // namespace moravin
