#include "components/dialog/video_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "res/theme/zq_images.h"
#include "utils/logger.h"

namespace moravin {

VideoDialog::VideoDialog(std::string assetPath, const std::string& emptyText) : assetPath_(std::move(assetPath)) {
  set_visible_window(false);

  const std::filesystem::path file = ZQImages::resolve(assetPath_);
  std::error_code error;
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
    Logger::warning("video", "no such asset: {}", assetPath_);
  } else {
    controller_ = AssetVideoPlayer::create(file);
  }
  Gtk::Widget* area = nullptr;
  if (controller_) {
    controller_->signalChanged().connect([this] { queue_draw(); });
    controller_->setLooping(true);
    controller_->setVolume(muted_ ? 0.0 : 1.0);
    area = controller_->widget();
  }
  if (!area && !emptyText.empty()) {
    auto* text = Gtk::make_managed<Gtk::Label>(emptyText);
    text->set_line_wrap(true);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->get_style_context()->add_class("textNormalMid_Weak14");
    area = text;
  }
  if (!area) area = Gtk::make_managed<Gtk::Box>();
  area->set_margin_top(kVideoMargin);
  area->set_margin_start(kVideoMargin);
  area->set_margin_end(kVideoMargin);
  // Below the video: its area's own margin, then everything down to the sheet's foot
  // (20 of free space and the empty rest).
  area->set_margin_bottom(kVideoMargin + (kVideoAreaGap - kSheetTopGap));
  area->set_hexpand(true);
  area->set_vexpand(true);
  add(*area);
}

VideoDialog::~VideoDialog() { controller_.reset(); }

void VideoDialog::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  // The GTK sink opens a window of its own for a video widget outside any window, so the
  // player starts only once the sheet is in one.
  Gtk::Widget* top = get_toplevel();
  if (started_ || !controller_ || !top || !top->get_is_toplevel()) return;
  started_ = true;
  controller_->initialize();
  controller_->play();  // without waiting for the preparation to finish
}

}  // namespace moravin
