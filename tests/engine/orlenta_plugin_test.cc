/*
 * Checks the plug-in's GObject type and what its method channel answers. The channel tests each
 * build a messenger and a registrar, register the plug-in, which installs the handler, and only
 * then send method names through call(). That helper pumps the main loop until a reply arrives or
 * the wait gives up.
 */
#include "engine/orlenta_plugin.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <optional>
#include <string>

#include "embedder/method_channel.h"
#include "embedder/plugin_registry.h"
#include "support/main_loop.h"

namespace {

// Sends one call on the channel and pumps the main context until it is answered.
std::optional<embedder::MethodResponse> call(embedder::Messenger& messenger, const std::string& method) {
  // Stays empty when no reply came, which keeps silence apart from a notImplemented answer.
  std::optional<embedder::MethodResponse> answer;
  messenger.send(kOrlentaChannel, method, embedder::Value(), [&](const embedder::MethodResponse& r) { answer = r; });
  (void)moravin::test::pumpUntil([&] { return answer.has_value(); });  // the caller checks `answer`
  return answer;
}

}  // namespace

TEST(OrlentaPlugin, IsAGObjectTypeNamedOrlentaPlugin) {
  const GType type = orlenta_plugin_get_type();
  // GObject registers a type name once per process, so the second call has to return the id of the
  // first.
  EXPECT_EQ(type, orlenta_plugin_get_type());
  EXPECT_STREQ(g_type_name(type), "OrlentaPlugin");
  EXPECT_EQ(g_type_parent(type), G_TYPE_OBJECT);
  GObject* plugin = G_OBJECT(g_object_new(type, nullptr));
  EXPECT_TRUE(ORLENTA_IS_PLUGIN(plugin));
  g_object_unref(plugin);
}

TEST(OrlentaPlugin, ChannelAnswersPlatformVersionOnly) {
  embedder::Messenger messenger;
  embedder::PluginRegistrar registrar("OrlentaPlugin", messenger, nullptr);
  orlenta_plugin_register_with_registrar(&registrar);
  // The name is spelled out here, not taken from kOrlentaChannel, so a change of that constant
  // shows up.
  ASSERT_TRUE(messenger.hasHandler("orlenta"));

  struct utsname info = {};
  ASSERT_EQ(uname(&info), 0);
  const auto version = call(messenger, "getPlatformVersion");
  ASSERT_TRUE(version.has_value());
  ASSERT_EQ(version->kind(), embedder::MethodResponse::Kind::success);
  // The kernel's version field exactly, not its release field, nothing appended.
  EXPECT_EQ(version->result().asString(), std::string("Linux ") + info.version);

  const auto other = call(messenger, "getCalendar");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->kind(), embedder::MethodResponse::Kind::notImplemented);
}

TEST(OrlentaPlugin, RegisteringAgainReplacesTheHandler) {
  embedder::Messenger messenger;
  embedder::PluginRegistrar registrar("OrlentaPlugin", messenger, nullptr);
  orlenta_plugin_register_with_registrar(&registrar);
  orlenta_plugin_register_with_registrar(&registrar);  // the first plug-in object is released
  const auto version = call(messenger, "getPlatformVersion");
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->kind(), embedder::MethodResponse::Kind::success);
  orlenta_plugin_register_with_registrar(nullptr);  // ignored
}
