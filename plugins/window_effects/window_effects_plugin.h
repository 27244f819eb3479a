// Window translucency effects; only initialisation is used on this desktop.
#pragma once

#include "embedder/plugin_registry.h"

// Method channel served by this plug-in.
inline constexpr const char* kWindowEffectsChannel = "moravin/window_effects";

extern "C" __attribute__((visibility("default"))) void window_effects_plugin_register_with_registrar(
    embedder::PluginRegistrar* registrar);
