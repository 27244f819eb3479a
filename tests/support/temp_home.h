// Points HOME and the XDG directories (config, data, cache, state, runtime and the
// documents dir) at a fresh temporary folder for one test, and restores the previous
// environment (and removes the folder) when it goes out of scope.
//
// GLib caches the user directories: the special dirs are reloaded here, but
// g_get_home_dir()/g_get_user_config_dir() may keep values from before, so code under
// test should take its base directory from documentsDir()/dataDir() where it can.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace moravin::test {

class TempHome final {
 public:
  TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome();

  [[nodiscard]] const std::filesystem::path& home() const { return home_; }
  [[nodiscard]] std::filesystem::path documentsDir() const { return home_ / "Documents"; }
  [[nodiscard]] std::filesystem::path configDir() const { return home_ / ".config"; }
  [[nodiscard]] std::filesystem::path dataDir() const { return home_ / ".local/share"; }
  [[nodiscard]] std::filesystem::path cacheDir() const { return home_ / ".cache"; }
  [[nodiscard]] std::filesystem::path stateDir() const { return home_ / ".local/state"; }
  [[nodiscard]] std::filesystem::path runtimeDir() const { return home_ / "run"; }

 private:
  void setEnv(const char* name, const std::string& value);

  std::filesystem::path home_;
  std::map<std::string, std::optional<std::string>> saved_;  // previous values, nullopt = unset
};

}  // namespace moravin::test
