// The bottom sheet that plays one asset video, muted and looping, at its top. It owns the
// player: made when the sheet is built, released when the sheet is destroyed. Without a
// player (no GTK video sink here, or no such asset) the sheet shows the same empty area,
// or the given stand-in text centred in it.
// A drag downwards moves the sheet with the pointer; released far enough down it asks to
// be closed. UI thread.
#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <string>

#include "components/dialog/asset_video_player.h"

namespace moravin {

class VideoDialog final : public Gtk::EventBox {
 public:
  // Lengths against the window height H (logical px, not scaled): the sheet is H - 120
  // high, its video area H - 200 with 20 inside on every side, then 20 of free space.
  static constexpr int kSheetTopGap = 120;
  static constexpr int kVideoAreaGap = 200;
  static constexpr int kVideoMargin = 20;
  static constexpr int kCornerRadius = 10;

  explicit VideoDialog(std::string assetPath, const std::string& emptyText = {});
  ~VideoDialog() override;

  [[nodiscard]] const std::string& assetPath() const { return assetPath_; }
  // The player; nullptr when the video cannot be shown here.
  [[nodiscard]] AssetVideoPlayer* controller() const { return controller_.get(); }
  [[nodiscard]] bool muted() const { return muted_; }
  // How far the sheet is dragged down from its place (0 when at rest).
  [[nodiscard]] double dragOffset() const { return dragOffset_; }

  std::function<void()> onDragMoved;  // the offset changed: place the sheet anew
  std::function<void()> onDismiss;    // dragged down far enough: close the sheet

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void setDragOffset(double offset);

  std::string assetPath_;
  std::unique_ptr<AssetVideoPlayer> controller_;
  const bool muted_ = true;
  bool started_ = false;
  bool dragging_ = false;
  double dragStartY_ = 0;
  double dragOffset_ = 0;
};

}  // namespace moravin
