/*
 * Works out the theme in force from the store each time it is asked and announces changes through
 * one delayed signal. No setting is cached here: the change methods write to the store and start
 * the timer, and listeners read state() again when the signal fires. In system mode the answer
 * comes from the platform provider, which for the shared instance asks the desktop portal first
 * and the fallback provider second.
 */
#include "res/theme/theme_service.h"

#include <glibmm/main.h>

#include "res/theme/desktop_appearance.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_system_ui_overlay_styles.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

// Callbacks in the store may be empty: a getter then answers with its default, and a change method
// only schedules the rebuild.
ThemeService::ThemeService(Store store, PlatformDarkProvider platformDark)
    : store_(std::move(store)), platformDark_(std::move(platformDark)) {}

// The pending timeout holds `this`, so it must be cut before the object goes.
ThemeService::~ThemeService() { rebuildTimer_.disconnect(); }

ThemeService& ThemeService::getInstance() {
  static ThemeService* instance = [] {
    auto* service = new ThemeService(sharedPrefStore(), nullptr);  // lives for the whole run
    // Set after construction because the lambda needs the service's own pointer to reach a
    // fallback that may be installed later.
    service->setPlatformDarkProvider([service] {
      if (const auto scheme = DesktopAppearance::instance().colorScheme()) {
        if (*scheme == DesktopAppearance::ColorScheme::preferDark) return true;
        if (*scheme == DesktopAppearance::ColorScheme::preferLight) return false;
      }
      // Reached when the portal gives no answer and also when it reports noPreference; without a
      // fallback the theme is light.
      return service->fallbackDark_ ? service->fallbackDark_() : false;
    });
    // The announced scheme is not passed on; the provider is asked again when the theme is next
    // read.
    DesktopAppearance::instance().signalChanged().connect(
        [service](DesktopAppearance::ColorScheme) { service->onPlatformBrightnessChanged(); });
    return service;
  }();
  return *instance;
}

ThemeService::Store ThemeService::sharedPrefStore() {
  return Store{
      [] { return SharedPref::getCurrentThemeMode(); },
      [](const std::string& mode) { SharedPref::setCurrentThemeMode(mode); },
      [] { return SharedPref::getCurrentThemeColorMode(); },
      [](int color) { SharedPref::setCurrentThemeColorMode(color); },
      [] { return SharedPref::getThemeColorOpacity(); },
      [] { return SharedPref::getThemeColorSolid(); },
  };
}

bool ThemeService::platformDark() const { return platformDark_ ? platformDark_() : false; }

EThemeMode ThemeService::getThemeMode() const {
  return ThemeModeExtension::fromStored(store_.getThemeMode ? store_.getThemeMode() : std::string("system"));
}

bool ThemeService::isDarkMode() const {
  // A fixed mode answers at once, so the platform provider is called in system mode only.
  switch (getThemeMode()) {
    case EThemeMode::dark: return true;
    case EThemeMode::light: return false;
    case EThemeMode::system: break;
  }
  return platformDark();
}

int ThemeService::themeColor() const {
  const int stored = store_.getThemeColorMode ? store_.getThemeColorMode() : 1;
  // Stored numbers outside the eight colours, such as 0 or 9, count as colour 1.
  return (stored >= 1 && stored <= 8) ? stored : 1;
}

double ThemeService::themeColorOpacity() const {
  return store_.getThemeColorOpacity ? store_.getThemeColorOpacity() : 1.0;
}

bool ThemeService::themeColorSolid() const { return store_.getThemeColorSolid ? store_.getThemeColorSolid() : false; }

ThemeState ThemeService::state() const {
  return ThemeState{isDarkMode(), themeColor(), themeColorSolid(), themeColorOpacity()};
}

// `light` picks the colours whatever mode is in force, while the overlay style is taken from
// state().
ThemeData ThemeService::getThemeData(bool light) const {
  ThemeData data;
  data.brightness = light ? Brightness::light : Brightness::dark;
  data.primary = light ? Color(0xFF14B6F6) : Color(0xFF00AFF5);
  data.pageBackground = light ? Color(0xFFFFFFFF) : Color(0xFF101010);
  data.titleBarBackground = light ? Color(0xFFFEFEFE) : Color(0xFF101010);
  data.titleBarElevation = 0;
  data.titleBarScrolledElevation = 0;
  data.titleBarOverlayStyle = ZQSystemUiOverlayStyles::forState(state());
  data.fontFamily = kFontFamily;
  return data;
}

void ThemeService::changeTheme(EThemeMode mode) {
  if (store_.setThemeMode) store_.setThemeMode(std::string(ThemeModeExtension::value(mode)));
  scheduleRebuild();
}

void ThemeService::changeThemeColor(EThemeColor color) {
  if (store_.setThemeColorMode) store_.setThemeColorMode(static_cast<int>(color));
  scheduleRebuild();
}

void ThemeService::onTintChanged() { scheduleRebuild(); }

void ThemeService::onPlatformBrightnessChanged() {
  // Under a fixed mode a desktop change alters nothing, so no rebuild is started. In system mode
  // the same mode is written back, which leaves the choice as it was and starts the timer.
  if (getThemeMode() == EThemeMode::system) changeTheme(EThemeMode::system);
}

void ThemeService::scheduleRebuild() {
  // One rebuild for a burst of switches, 250 ms after the last one.
  rebuildTimer_.disconnect();
  // Switches at 0, 100 and 200 ms lead to one signal at about 450 ms. Returning false ends the
  // timeout after that single run.
  rebuildTimer_ = Glib::signal_timeout().connect(
      [this] {
        rebuild_.emit();
        return false;
      },
      kRebuildDelayMs);
}

}  // namespace moravin
