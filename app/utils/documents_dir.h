// Where the user's documents live, and the application's folder in them that holds the
// key-value store, the record boxes and the kept device id. Read from the desktop each
// call (tests move HOME).
#pragma once

#include <filesystem>

namespace moravin {

class DocumentsDir final {
 public:
  static constexpr const char* kAppFolder = "Moravin";

  DocumentsDir() = delete;
  // The desktop's documents folder, else $HOME/Documents; empty when neither is known.
  [[nodiscard]] static std::filesystem::path path();
  // path() / kAppFolder; empty when path() is.
  [[nodiscard]] static std::filesystem::path appFolder();
};

}  // namespace moravin
