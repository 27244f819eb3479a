// Controls the program's desktop window: show, focus, minimise, maximise, size, background colour,
// task-bar entry, close handling, drag-to-move.
#pragma once

#include "embedder/plugin_registry.h"

// Method channel served by this plug-in.
inline constexpr const char* kWindowManagerChannel = "moravin/window_manager";

extern "C" __attribute__((visibility("default"))) void window_manager_plugin_register_with_registrar(
    embedder::PluginRegistrar* registrar);
