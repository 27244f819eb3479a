// One video file played through a GStreamer playbin into a GTK widget. The player is
// created for a file, looped, muted and started by its owner, and released with it:
// the pipeline is stopped and dropped in the destructor. UI thread.
#pragma once

#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <filesystem>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace moravin {

class AssetVideoPlayer final {
 public:
  // A player for `file`; nullptr (with a warning logged) when the pipeline or the GTK
  // video sink cannot be made here, so the caller shows no video instead of failing.
  [[nodiscard]] static std::unique_ptr<AssetVideoPlayer> create(const std::filesystem::path& file);
  ~AssetVideoPlayer();
  AssetVideoPlayer(const AssetVideoPlayer&) = delete;
  AssetVideoPlayer& operator=(const AssetVideoPlayer&) = delete;

  void setLooping(bool looping) { looping_ = looping; }
  void setVolume(double volume);
  // Prepares the pipeline; `signalChanged` fires when it is ready (or failed).
  void initialize();
  void play();

  // The widget the frames are drawn in (owned by the sink; add it to a container).
  [[nodiscard]] Gtk::Widget* widget() const;
  [[nodiscard]] bool isInitialized() const { return initialized_; }
  // Asked to play and neither ended nor failed since (also while a loop restarts).
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] bool hasError() const { return failed_; }
  [[nodiscard]] GstElement* pipeline() const { return pipeline_; }

  // Every change of the player's state: ready, playing, paused, ended, failed.
  sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  AssetVideoPlayer() = default;
  static int onBusMessage(GstBus* bus, GstMessage* message, void* self);

  GstElement* pipeline_ = nullptr;
  GtkWidget* widget_ = nullptr;
  unsigned busWatch_ = 0;
  bool looping_ = false;
  bool initialized_ = false;
  bool playing_ = false;
  bool failed_ = false;
  sigc::signal<void()> changed_;
};

}  // namespace moravin
