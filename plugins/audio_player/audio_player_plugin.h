// Plays the application's sound assets and the system alarm sound through a GStreamer playbin.
#pragma once

#include "embedder/plugin_registry.h"

// Method channel served by this plug-in.
inline constexpr const char* kAudioPlayerChannel = "moravin/audio_player";

extern "C" __attribute__((visibility("default"))) void audio_player_plugin_register_with_registrar(
    embedder::PluginRegistrar* registrar);
