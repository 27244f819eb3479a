// Lets the user pick an image file with the desktop's native file chooser.
#pragma once

#include "embedder/plugin_registry.h"

// Method channel served by this plug-in.
inline constexpr const char* kFileSelectorChannel = "moravin/file_selector";

extern "C" __attribute__((visibility("default"))) void file_selector_plugin_register_with_registrar(
    embedder::PluginRegistrar* registrar);
