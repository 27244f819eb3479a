#include "components/dialog/video_dialog.h"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// A release this far down (as a share of the sheet's height) closes the sheet; a shorter
// drag lets it spring back.
constexpr double kDismissShare = 0.25;

}  // namespace

VideoDialog::VideoDialog(std::string assetPath, const std::string& emptyText) : assetPath_(std::move(assetPath)) {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  get_style_context()->add_class("video-sheet");
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(fmt::format(".video-sheet {{ background-color: {}; border-radius: {}px {}px 0 0; }}\n",
                                         ZQColors::getColor("dialogBg").toCss(), kCornerRadius, kCornerRadius));
    get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  } catch (const Glib::Error& e) {
    Logger::warning("video", "sheet style rejected: {}", e.what().raw());
  }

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

bool VideoDialog::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
    dragging_ = true;
    dragStartY_ = event->y_root;
  }
  return true;  // a press on the sheet never reaches the barrier
}

bool VideoDialog::on_motion_notify_event(GdkEventMotion* event) {
  if (dragging_) setDragOffset(std::max(0.0, event->y_root - dragStartY_));
  return true;
}

bool VideoDialog::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !dragging_) return true;
  dragging_ = false;
  const double offset = std::max(0.0, event->y_root - dragStartY_);
  if (offset > get_allocated_height() * kDismissShare && onDismiss) {
    onDismiss();
  } else {
    setDragOffset(0);
  }
  return true;
}

void VideoDialog::setDragOffset(double offset) {
  if (offset == dragOffset_) return;
  dragOffset_ = offset;
  if (onDragMoved) onDragMoved();
}

}  // namespace moravin
