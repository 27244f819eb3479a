// The content of the video sheet: one asset video, muted and looping, at its top. It owns
// the player: made when the view is built, released when it is destroyed. Without a
// player (no GTK video sink here, or no such asset) it shows the same empty area, or the
// given stand-in text centred in it. The sheet around it (a BottomSheet) is dragged and
// closed as every sheet is. UI thread.
#pragma once

#include <gtkmm/eventbox.h>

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

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  std::string assetPath_;
  std::unique_ptr<AssetVideoPlayer> controller_;
  const bool muted_ = true;
  bool started_ = false;
};

}  // namespace moravin
