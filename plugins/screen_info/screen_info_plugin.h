// Reports the monitors of the display: geometry, work area and scale.
#pragma once

#include "embedder/plugin_registry.h"

// Method channel served by this plug-in.
inline constexpr const char* kScreenInfoChannel = "moravin/screen_info";

extern "C" __attribute__((visibility("default"))) void screen_info_plugin_register_with_registrar(
    embedder::PluginRegistrar* registrar);
