// Where the application code and its data live, and the arguments its entry
// point receives. Paths are resolved beside the running program.
#pragma once

#include <string>
#include <vector>

namespace embedder {

class Project {
 public:
  // Resolves <program dir>/lib/libapp.so and <program dir>/data.
  Project();
  // For tests: explicit locations.
  Project(std::string appLibraryPath, std::string dataPath);

  void setEntrypointArguments(char** argv);  // NULL-terminated, may be null
  [[nodiscard]] const std::vector<std::string>& entrypointArguments() const { return args_; }
  [[nodiscard]] const std::string& appLibraryPath() const { return appLibrary_; }
  [[nodiscard]] const std::string& dataPath() const { return data_; }

  // Directory of the running program (from /proc/self/exe).
  [[nodiscard]] static std::string programDirectory();

 private:
  std::string appLibrary_;
  std::string data_;
  std::vector<std::string> args_;
};

}  // namespace embedder
