/*
 * Builds a GStreamer playbin that draws one file into a GTK widget, and turns its bus messages
 * into state flags and a change signal. The factory method returns a fully wired player or null,
 * so the other methods use the pipeline without checking it. State requests return at once; their
 * outcome arrives later through the bus watch, which needs a running GLib main loop.
 */
#include "components/dialog/asset_video_player.h"

#include <gst/gst.h>
#include <gtk/gtk.h>

#include "utils/logger.h"

namespace moravin {

namespace {

constexpr const char* kTopic = "video";

// playbin's GstPlayFlags bits for the audio and subtitle streams.
constexpr unsigned kPlayFlagAudio = 1u << 1;
constexpr unsigned kPlayFlagText = 1u << 2;

}  // namespace

std::unique_ptr<AssetVideoPlayer> AssetVideoPlayer::create(const std::filesystem::path& file) {
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) {
    Logger::warning(kTopic, "GStreamer cannot start: no video");
    return nullptr;
  }
  GError* error = nullptr;
  // The path is made absolute first because g_filename_to_uri rejects relative ones.
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, &error);
  if (!uri) {
    Logger::warning(kTopic, "no address for the video file: {}", error ? error->message : "?");
    g_clear_error(&error);
    return nullptr;
  }
  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  GstElement* sink = gst_element_factory_make("gtksink", nullptr);
  if (!pipeline || !sink) {
    Logger::warning(kTopic, "{} missing (GStreamer base plug-ins and gstreamer1.0-gtk3): the video is not shown",
                    pipeline ? "the GTK video sink" : "playbin");
    // New elements carry a floating reference; sinking it first gives the unref a real reference
    // to drop.
    if (pipeline) gst_object_unref(gst_object_ref_sink(pipeline));
    if (sink) gst_object_unref(gst_object_ref_sink(sink));
    g_free(uri);
    return nullptr;
  }
  std::unique_ptr<AssetVideoPlayer> player(new AssetVideoPlayer());
  player->pipeline_ = GST_ELEMENT(gst_object_ref_sink(pipeline));
  g_object_get(sink, "widget", &player->widget_, nullptr);  // a reference of ours, dropped in the destructor
  // The pipeline takes the sink; the video is always muted, so its sound is not decoded
  // at all (which also spares a machine without a sound device a failing audio sink).
  guint flags = 0;
  g_object_get(pipeline, "flags", &flags, nullptr);
  // Clears just those two bits: flags of 7 (video, audio, text) become 7 & ~6 = 1, video alone.
  g_object_set(pipeline, "uri", uri, "video-sink", sink, "flags", flags & ~(kPlayFlagAudio | kPlayFlagText), nullptr);
  g_free(uri);
  GstBus* bus = gst_element_get_bus(pipeline);
  // The watch keeps a raw pointer to the player, so it must not outlive it.
  player->busWatch_ = gst_bus_add_watch(bus, reinterpret_cast<GstBusFunc>(&AssetVideoPlayer::onBusMessage),
                                        player.get());
  gst_object_unref(bus);
  return player;
}

AssetVideoPlayer::~AssetVideoPlayer() {
  // The watch goes first, so no message can reach a half-destroyed player. The pipeline must then
  // be in the NULL state before its last reference is dropped.
  if (busWatch_) g_source_remove(busWatch_);
  if (pipeline_) {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  if (widget_) g_object_unref(widget_);
}

Gtk::Widget* AssetVideoPlayer::widget() const { return widget_ ? Glib::wrap(widget_) : nullptr; }

void AssetVideoPlayer::setVolume(double volume) { g_object_set(pipeline_, "volume", volume, nullptr); }

void AssetVideoPlayer::initialize() {
  // Only an immediate refusal shows up here; a file that fails while loading is reported later as
  // an error message on the bus.
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    Logger::warning(kTopic, "the video cannot be prepared");
    failed_ = true;
    changed_.emit();
  }
}

void AssetVideoPlayer::play() {
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    Logger::warning(kTopic, "the video cannot be played");
    failed_ = true;
    changed_.emit();
    return;
  }
  playing_ = true;
}

int AssetVideoPlayer::onBusMessage(GstBus*, GstMessage* message, void* data) {
  auto* self = static_cast<AssetVideoPlayer*>(data);
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
      // The flushing seek of a loop completes with this message too, so only the first one counts
      // as ready.
      if (!self->initialized_) {
        self->initialized_ = true;
        self->changed_.emit();
      }
      break;
    case GST_MESSAGE_STATE_CHANGED:
      // Elements inside the playbin post their own state changes; these are ignored.
      if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->pipeline_)) self->changed_.emit();
      break;
    case GST_MESSAGE_EOS:
      if (self->looping_) {
        // The flush clears the end-of-stream condition, so playback resumes from 0 without a new
        // state request and playing_ stays true.
        gst_element_seek_simple(self->pipeline_, GST_FORMAT_TIME,
                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
      } else {
        self->playing_ = false;
        self->changed_.emit();
      }
      break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      Logger::warning(kTopic, "video playback failed: {}", error ? error->message : "?");
      g_clear_error(&error);
      gst_element_set_state(self->pipeline_, GST_STATE_NULL);
      self->failed_ = true;
      self->playing_ = false;
      self->changed_.emit();
      break;
    }
    default:
      break;
  }
  // Keeps the watch installed, so busWatch_ stays a valid id for the destructor to remove.
  return G_SOURCE_CONTINUE;
}

}  // namespace moravin
