/*
 * Builds a throwaway home tree, then points the process environment at it through setEnv, which
 * keeps the earlier values in saved_ for the destructor to put back. The environment is
 * process-wide, so overlapping instances must be destroyed in reverse order of creation.
 */
#include "support/temp_home.h"

#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace moravin::test {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "moravin-home-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  home_ = buffer.data();

  for (const auto& dir : {documentsDir(), configDir(), dataDir(), cacheDir(), stateDir(), runtimeDir()}) {
    std::filesystem::create_directories(dir);
  }
  ::chmod(runtimeDir().c_str(), 0700);  // XDG requires the runtime dir to be private
  {
    // The enclosing scope closes the stream, so the entry is written out before the GLib reload
    // below.
    std::ofstream dirs(configDir() / "user-dirs.dirs");
    dirs << "XDG_DOCUMENTS_DIR=\"" << documentsDir().string() << "\"\n";
  }

  setEnv("HOME", home_.string());
  setEnv("XDG_CONFIG_HOME", configDir().string());
  setEnv("XDG_DATA_HOME", dataDir().string());
  setEnv("XDG_CACHE_HOME", cacheDir().string());
  setEnv("XDG_STATE_HOME", stateDir().string());
  setEnv("XDG_RUNTIME_DIR", runtimeDir().string());
  setEnv("XDG_DOCUMENTS_DIR", documentsDir().string());
  g_reload_user_special_dirs_cache();
}

TempHome::~TempHome() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  g_reload_user_special_dirs_cache();
  // With ec, a failed removal is ignored rather than thrown out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

void TempHome::setEnv(const char* name, const std::string& value) {
  // Only the first call for a name saves, so a repeat can't replace the original with a temporary
  // value. A variable set to "" is saved as "", not nullopt, and so comes back empty rather than
  // unset.
  if (saved_.count(name) == 0) {
    const char* old = ::getenv(name);
    saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  ::setenv(name, value.c_str(), 1);
}

}  // namespace moravin::test
