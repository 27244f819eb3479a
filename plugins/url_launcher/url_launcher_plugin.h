// Opens http and https addresses in the desktop's default browser.
#pragma once

#include "embedder/plugin_registry.h"

// Method channel served by this plug-in.
inline constexpr const char* kUrlLauncherChannel = "moravin/url_launcher";

extern "C" __attribute__((visibility("default"))) void url_launcher_plugin_register_with_registrar(
    embedder::PluginRegistrar* registrar);
