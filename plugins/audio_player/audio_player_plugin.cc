#include "audio_player/audio_player_plugin.h"

#include <gst/gst.h>

#include <map>
#include <memory>
#include <string>

#include "embedder/method_channel.h"

namespace {

// One playbin per player id. A looping player seeks back to the start at the end
// of the stream. Main thread only; bus messages arrive through a GLib watch.
class Player {
 public:
  Player() {
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_) return;
    // Tests and headless machines pick a fake sink through the environment.
    if (const char* sink = g_getenv("MORAVIN_AUDIO_SINK")) {
      if (GstElement* s = gst_element_factory_make(sink, nullptr)) g_object_set(pipeline_, "audio-sink", s, nullptr);
    }
    GstBus* bus = gst_element_get_bus(pipeline_);
    watch_ = gst_bus_add_watch(bus, &Player::onBusMessage, this);
    gst_object_unref(bus);
  }
  ~Player() {
    if (watch_) g_source_remove(watch_);
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool play(const std::string& uri, bool loop, double volume) {
    if (!pipeline_) return false;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    g_object_set(pipeline_, "uri", uri.c_str(), "volume", volume, nullptr);
    loop_ = loop;
    return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  }
  void stop() {
    loop_ = false;
    if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
  }

 private:
  static gboolean onBusMessage(GstBus*, GstMessage* msg, gpointer self) {
    auto* p = static_cast<Player*>(self);
    switch (GST_MESSAGE_TYPE(msg)) {
      case GST_MESSAGE_EOS:
        if (p->loop_) {
          gst_element_seek_simple(p->pipeline_, GST_FORMAT_TIME,
                                  static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
        } else {
          gst_element_set_state(p->pipeline_, GST_STATE_NULL);
        }
        break;
      case GST_MESSAGE_ERROR: {
        GError* err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        g_warning("audio: %s", err ? err->message : "playback error");
        g_clear_error(&err);
        gst_element_set_state(p->pipeline_, GST_STATE_NULL);
        break;
      }
      default:
        break;
    }
    return G_SOURCE_CONTINUE;
  }

  GstElement* pipeline_ = nullptr;
  guint watch_ = 0;
  bool loop_ = false;
};

std::string toUri(const std::string& pathOrUri) {
  g_autofree char* scheme = g_uri_parse_scheme(pathOrUri.c_str());
  if (scheme) return pathOrUri;
  g_autofree char* uri = g_filename_to_uri(pathOrUri.c_str(), nullptr, nullptr);
  return uri ? uri : "";
}

}  // namespace

void audio_player_plugin_register_with_registrar(embedder::PluginRegistrar* registrar) {
  auto players = std::make_shared<std::map<std::string, std::unique_ptr<Player>>>();
  auto channel = embedder::MethodChannel::create(registrar->messenger(), kAudioPlayerChannel);
  channel->setHandler([players](embedder::MethodCall& call) {
    const std::string id = call.args()["playerId"].asString("default");
    if (call.name() == "play") {
      // The address must be text; the volume, when given, a fraction from 0 (silent) to
      // 1 (full). GStreamer would ignore any other volume with a warning and play on at
      // the previous one.
      const embedder::Value& url = call.args()["url"];
      const embedder::Value& volumeArg = call.args()["volume"];
      const bool volumeIsNumber = volumeArg.type() == embedder::Value::Type::real ||
                                  volumeArg.type() == embedder::Value::Type::integer;
      const double volume = volumeArg.asDouble(1.0);
      if (!url.isString() || url.asString().empty() || (!volumeArg.isNull() && !volumeIsNumber) ||
          !(volume >= 0.0 && volume <= 1.0)) {
        call.respond(embedder::MethodResponse::error("bad_arguments",
                                                     "url must be text and volume a number from 0 to 1"));
        return;
      }
      // GStreamer starts at the first sound, not with the program: starting it reads its
      // plugin registry, and rebuilds it in a helper process when plugins changed or no
      // cache exists yet, which held up the first window of such a start.
      if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) {
        call.respond(embedder::MethodResponse::error("play_failed", "GStreamer cannot start"));
        return;
      }
      auto& player = (*players)[id];
      if (!player) player = std::make_unique<Player>();
      const std::string uri = toUri(url.asString());
      bool ok = !uri.empty() && player->play(uri, call.args()["loop"].asBool(false), volume);
      call.respond(ok ? embedder::MethodResponse::success(true)
                      : embedder::MethodResponse::error("play_failed", "cannot play " + uri));
    } else if (call.name() == "stop") {
      auto it = players->find(id);
      if (it != players->end()) it->second->stop();
      call.respond(embedder::MethodResponse::success());
    } else if (call.name() == "release") {
      players->erase(id);
      call.respond(embedder::MethodResponse::success());
    } else {
      call.respond(embedder::MethodResponse::notImplemented());
    }
  });
}
