// Reports the desktop's accent colour and whether it prefers a dark theme.
#pragma once

#include "embedder/plugin_registry.h"

// Method channel served by this plug-in.
inline constexpr const char* kSystemThemeChannel = "moravin/system_theme";

extern "C" __attribute__((visibility("default"))) void system_theme_plugin_register_with_registrar(
    embedder::PluginRegistrar* registrar);
