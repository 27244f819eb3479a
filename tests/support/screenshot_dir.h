// Where a UI test writes the screens it shows, for a person to look at: the folder
// MORAVIN_SCREENSHOT_DIR names, else <build>/screenshots/<topic>; made when missing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "support/build_dirs.h"

namespace moravin::test {

inline std::filesystem::path screenshotDir(std::string_view topic) {
  const char* env = std::getenv("MORAVIN_SCREENSHOT_DIR");
  std::filesystem::path dir =
      env != nullptr && *env != '\0' ? env : std::filesystem::path(moravin::test::binaryDir()) / "screenshots" / topic;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace moravin::test
