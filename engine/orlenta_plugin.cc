#include "engine/orlenta_plugin.h"

#include <sys/utsname.h>

#include "embedder/method_channel.h"
#include "embedder/plugin_registry.h"

struct _OrlentaPlugin {
  GObject parent_instance;
};

G_DEFINE_TYPE(OrlentaPlugin, orlenta_plugin, G_TYPE_OBJECT)

static void orlenta_plugin_dispose(GObject* object) {
  G_OBJECT_CLASS(orlenta_plugin_parent_class)->dispose(object);
}

static void orlenta_plugin_class_init(OrlentaPluginClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = orlenta_plugin_dispose;
}

static void orlenta_plugin_init(OrlentaPlugin* self) {}

namespace {

// "Linux " and the kernel's version field (not its release field).
embedder::MethodResponse platformVersion() {
  struct utsname info = {};
  uname(&info);
  g_autofree gchar* version = g_strdup_printf("Linux %s", info.version);
  return embedder::MethodResponse::success(embedder::Value(version));
}

void handleMethodCall(embedder::MethodChannel* channel, embedder::MethodCall* call, gpointer user_data) {
  const embedder::MethodResponse response = call->name() == "getPlatformVersion"
                                                ? platformVersion()
                                                : embedder::MethodResponse::notImplemented();
  call->respond(response);  // a call already answered is left alone
}

}  // namespace

void orlenta_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  if (!registrar) return;
  OrlentaPlugin* plugin = ORLENTA_PLUGIN(g_object_new(orlenta_plugin_get_type(), nullptr));
  std::shared_ptr<embedder::MethodChannel> channel =
      embedder::MethodChannel::create(registrar->messenger(), kOrlentaChannel);
  // The channel keeps its own reference to the plug-in and drops it when the
  // handler is replaced or the channel goes away.
  channel->setMethodCallHandler(handleMethodCall, g_object_ref(plugin), g_object_unref);
  g_object_unref(plugin);
}
