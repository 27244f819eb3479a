// The application's one key-value store and the foundation's own typed keys. Static
// wrapper over a PrefBox living in "<documents dir>/Moravin/MoravinStorage.gs" (+ ".bak").
// Every other subsystem reads and writes its own keys through SharedPref::box().
// UI thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "storage/shared_pref/pref_box.h"
#include "utils/documents_dir.h"

namespace moravin {

class SharedPref final {
 public:
  static constexpr const char* kDirName = DocumentsDir::kAppFolder;
  static constexpr const char* kContainer = "MoravinStorage";

  // Stored key names (kept exactly as earlier versions wrote them).
  static constexpr const char* kCurrentLanguage = "current_language";    // text, ""
  static constexpr const char* kThemeMode = "theme_mode";                // text, "system"
  static constexpr const char* kThemeColorMode = "theme_color_mode";     // integer 1..8, 1
  static constexpr const char* kThemeColorOpacity = "theme_color_opacity";  // real, 1.0
  static constexpr const char* kThemeColorSolid = "theme_color_solid";   // boolean, false
  static constexpr const char* kCurrentAccount = "currnet_account";      // JSON text, ""
  static constexpr const char* kSpecialCountdown = "special_countdown";  // boolean, written only

  SharedPref() = delete;

  // The user's documents directory: the XDG documents dir, else $HOME/Documents; empty
  // when neither can be determined.
  [[nodiscard]] static std::filesystem::path documentsDir();

  // Opens the store under documentsDir(). False (with `error`) when it cannot be opened;
  // start-up then reports the error and exits non-zero. Calling again once open is a no-op.
  [[nodiscard]] static bool init(std::string& error);
  // Same under an explicit documents directory (tests, or a caller that resolved it).
  [[nodiscard]] static bool initAt(const std::filesystem::path& documentsDir, std::string& error);

  // The one store instance. Before init() it works in memory only (nothing is saved).
  [[nodiscard]] static PrefBox& box();

  // Writes any pending save to disk now. Start-up calls it on window close and before
  // every exit; installExitHooks() covers exit() and termination signals.
  static bool flush();
  // Flushes at exit() and on SIGINT, SIGTERM and SIGHUP (then calls `quit`, which should
  // stop the main loop; without it the process exits with 128 + the signal number).
  static void installExitHooks(std::function<void()> quit = nullptr);

  // Flushes and drops the instance so the next init()/box() starts anew. Tests only.
  static void resetForTest();

  [[nodiscard]] static std::string getCurrentLanguage();
  static void setCurrentLanguage(const std::string& language);
  [[nodiscard]] static std::string getCurrentThemeMode();
  static void setCurrentThemeMode(const std::string& mode);
  [[nodiscard]] static int getCurrentThemeColorMode();
  static void setCurrentThemeColorMode(int mode);
  [[nodiscard]] static double getThemeColorOpacity();
  [[nodiscard]] static bool getThemeColorSolid();
  [[nodiscard]] static std::string getCurrentAccount();
  static void setCurrentAccount(const std::string& accountJson);
  static void setSpecialCountdown();
};

}  // namespace moravin
