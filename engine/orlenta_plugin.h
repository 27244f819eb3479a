// The engine as a UI-engine plug-in: the GObject type "OrlentaPlugin" and its
// method channel "orlenta", which answers only "getPlatformVersion". GTK main
// thread; touches no engine state.
#pragma once

#include <glib-object.h>

#include "orlenta/orlenta_api.h"

G_BEGIN_DECLS

#define ORLENTA_TYPE_PLUGIN (orlenta_plugin_get_type())
G_DECLARE_FINAL_TYPE(OrlentaPlugin, orlenta_plugin, ORLENTA, PLUGIN, GObject)

G_END_DECLS

// Name of the channel the plug-in serves.
inline constexpr const char* kOrlentaChannel = "orlenta";
