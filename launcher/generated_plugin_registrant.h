// Registers the native plug-ins with the view's registry, in their fixed order.
#pragma once

#include "embedder/plugin_registry.h"

void moravin_register_plugins(embedder::PluginRegistry* registry);
