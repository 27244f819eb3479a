// The theme: light or dark variant and one of eight theme colours, both kept in the
// key-value store ("theme_mode", "theme_color_mode"). Answers whether the dark variant is
// in effect, builds the theme data of each variant and switches mode or colour at run time;
// every switch asks the interface to rebuild 250 ms later (signalRebuild). The desktop's own
// preference comes from an injectable provider. One instance for the application
// (getInstance); tests build their own. UI thread.
#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <functional>
#include <string>

#include "utils/color.h"
#include "res/theme/theme_data.h"
#include "res/theme/theme_mode.h"
#include "res/theme/theme_state.h"

namespace moravin {

class ThemeService final : public sigc::trackable {
 public:
  struct Store {
    std::function<std::string()> getThemeMode;
    std::function<void(const std::string&)> setThemeMode;
    std::function<int()> getThemeColorMode;
    std::function<void(int)> setThemeColorMode;
    std::function<double()> getThemeColorOpacity;
    std::function<bool()> getThemeColorSolid;
  };
  // True when the desktop prefers dark.
  using PlatformDarkProvider = std::function<bool()>;

  static constexpr unsigned kRebuildDelayMs = 250;
  static constexpr const char* kFontFamily = "Noto Sans CJK SC";

  ThemeService(Store store, PlatformDarkProvider platformDark);
  ThemeService(const ThemeService&) = delete;
  ThemeService& operator=(const ThemeService&) = delete;
  ~ThemeService();

  // The application's instance: the shared store; the desktop preference from the settings
  // portal, else the fallback set with setFallbackDarkProvider (the GTK theme).
  [[nodiscard]] static ThemeService& getInstance();
  [[nodiscard]] static Store sharedPrefStore();
  void setPlatformDarkProvider(PlatformDarkProvider provider) { platformDark_ = std::move(provider); }
  // For the application's instance: consulted when the portal gives no preference.
  void setFallbackDarkProvider(PlatformDarkProvider provider) { fallbackDark_ = std::move(provider); }

  // "dark" true, "light" false, anything else the desktop's preference.
  [[nodiscard]] bool isDarkMode() const;
  [[nodiscard]] EThemeMode getThemeMode() const;
  // The stored theme colour 1..8; a value outside that range reads as the default 1.
  [[nodiscard]] int themeColor() const;
  [[nodiscard]] double themeColorOpacity() const;
  [[nodiscard]] bool themeColorSolid() const;
  [[nodiscard]] bool platformDark() const;

  // Everything colours, styles and borders depend on, read now.
  [[nodiscard]] ThemeState state() const;

  [[nodiscard]] ThemeData getThemeData(bool light) const;

  // Stores the mode and rebuilds the interface 250 ms later.
  void changeTheme(EThemeMode mode);
  // Stores the colour and rebuilds the interface 250 ms later.
  void changeThemeColor(EThemeColor color);
  // The desktop switched between light and dark: followed when the stored mode is system.
  void onPlatformBrightnessChanged();
  // "theme_color_opacity" or "theme_color_solid" changed: the tinted backgrounds and the
  // style sheet are taken again, 250 ms later like every switch.
  void onTintChanged();

  // Emitted once, 250 ms after the last switch: take every colour again.
  [[nodiscard]] sigc::signal<void()>& signalRebuild() { return rebuild_; }
  [[nodiscard]] bool rebuildPending() const { return rebuildTimer_.connected(); }

  // The accent of the desktop control set: its standard blue.
  [[nodiscard]] static Color systemAccentColor() { return Color(0xFF0078D4); }

 private:
  void scheduleRebuild();

  Store store_;
  PlatformDarkProvider platformDark_;
  PlatformDarkProvider fallbackDark_;
  sigc::connection rebuildTimer_;
  sigc::signal<void()> rebuild_;
};

}  // namespace moravin
