/*
 * Walks a fixed table that pairs each plug-in's name with its registration function, obtains a
 * registrar from the registry under that name and hands it over, one plug-in at a time in table
 * order.
 */
#include "generated_plugin_registrant.h"

#include "audio_player/audio_player_plugin.h"
#include "file_selector/file_selector_plugin.h"
#include "orlenta/orlenta_api.h"
#include "screen_info/screen_info_plugin.h"
#include "system_theme/system_theme_plugin.h"
#include "url_launcher/url_launcher_plugin.h"
#include "window_effects/window_effects_plugin.h"
#include "window_manager/window_manager_plugin.h"

void moravin_register_plugins(embedder::PluginRegistry* registry) {
  // Order matters: the calendar engine comes fourth, after translucency and
  // before screen information.
  struct Entry {
    const char* name;
    void (*registerWith)(embedder::PluginRegistrar*);
  };
  static const Entry kPlugins[] = {
      {"AudioPlayerPlugin", audio_player_plugin_register_with_registrar},
      {"FileSelectorPlugin", file_selector_plugin_register_with_registrar},
      {"WindowEffectsPlugin", window_effects_plugin_register_with_registrar},
      {"OrlentaPlugin", orlenta_plugin_register_with_registrar},
      {"ScreenInfoPlugin", screen_info_plugin_register_with_registrar},
      {"SystemThemePlugin", system_theme_plugin_register_with_registrar},
      {"UrlLauncherPlugin", url_launcher_plugin_register_with_registrar},
      {"WindowManagerPlugin", window_manager_plugin_register_with_registrar},
  };
  for (const Entry& e : kPlugins) {
    // The registrar is destroyed at the end of each loop step, so a registration function must
    // take what it needs during the call, as the calendar engine does with the messenger, and not
    // keep the raw pointer.
    std::unique_ptr<embedder::PluginRegistrar> registrar = registry->registrarFor(e.name);
    e.registerWith(registrar.get());
  }
}
