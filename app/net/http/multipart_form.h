// A multipart/form-data request body: text fields and file fields in the order added.
// Plain value, built by the caller and handed to BaseClient::request. Any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace moravin {

class MultipartForm final {
 public:
  // Files larger than this are refused by addFileFromPath (an avatar is far smaller).
  static constexpr std::size_t kMaxFileBytes = 20u * 1024 * 1024;

  struct Part {
    std::string name;
    std::string value;        // text, or the file's bytes
    std::string filename;     // empty for a text field
    std::string contentType;  // empty for a text field
    [[nodiscard]] bool isFile() const { return !filename.empty(); }
  };

  void addField(std::string name, std::string value);
  void addFile(std::string name, std::string filename, std::string bytes,
               std::string contentType = "application/octet-stream");
  // Reads the file and adds it under its own file name. False (with `error`) when it
  // cannot be read or exceeds kMaxFileBytes.
  bool addFileFromPath(std::string name, const std::filesystem::path& path, std::string& error);

  [[nodiscard]] const std::vector<Part>& parts() const { return parts_; }

 private:
  std::vector<Part> parts_;
};

}  // namespace moravin
