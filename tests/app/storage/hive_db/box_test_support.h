// Helpers of the record-box tests: a temporary directory, fixture files, raw file access.
#pragma once

#include <cstdint>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/build_dirs.h"

namespace moravin::boxtest {

// A fresh directory removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  // A copy would leave two owners of one directory, and the first destructor to run would delete
  // it under the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

[[nodiscard]] std::vector<uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
[[nodiscard]] std::filesystem::path fixture(const std::string& name);
// Copies a fixture to `dir/<target>`.
void installFixture(const std::string& name, const std::filesystem::path& dir, const std::string& target);
// Files of `dir` whose names start with `prefix`.
[[nodiscard]] std::vector<std::filesystem::path> filesStartingWith(const std::filesystem::path& dir,
                                                                   const std::string& prefix);

inline TempDir::TempDir() {
  // mkdtemp overwrites the six trailing X characters in place, so the pattern must be a writable
  // string that ends in them.
  std::string pattern = (std::filesystem::temp_directory_path() / "moravin-box-XXXXXX").string();
  // A throw here skips the destructor, so nothing is removed when no directory was made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

inline TempDir::~TempDir() {
  // With an error_code, a failed removal is not thrown; an exception leaving a destructor would
  // end the whole test run.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream-buffer iterators keep whitespace bytes. A file that cannot be opened gives an empty
  // vector, just like an empty file.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(moravin::test::sourceDir()) / "tests/fixtures/hive" / name;
}

inline void installFixture(const std::string& name, const std::filesystem::path& dir, const std::string& target) {
  // Without overwrite_existing, copy_file fails when the target exists, as when a test installs a
  // fixture over a box it has already used.
  std::filesystem::copy_file(fixture(name), dir / target, std::filesystem::copy_options::overwrite_existing);
}

inline std::vector<std::filesystem::path> filesStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
  std::vector<std::filesystem::path> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // rfind from position 0 can match only at the start: "item_table.box.damaged-" finds
    // "item_table.box.damaged-1" but not "old-item_table.box.damaged-1". Subfolders are not
    // searched, and the order of results is unspecified.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path());
  }
  return out;
}

}  // namespace moravin::boxtest
