#include "components/dialog/bottom_sheet.h"

#include <glibmm/main.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/common/rounded_path.h"
#include "components/dialog/dialog_barrier.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// A release this far down (as a share of the sheet's height) closes the sheet; a shorter
// drag lets it spring back.
constexpr double kDismissShare = 0.25;

// Fast at first, settling gently.
double easeOut(double t) { return 1.0 - std::pow(1.0 - t, 3); }

}  // namespace

BottomSheet::BottomSheet(Options options, std::function<void()> onDismissed)
    : options_(std::move(options)), onDismissed_(std::move(onDismissed)) {
  set_visible_window(false);
  set_app_paintable(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
  // The fill, and whatever the content paints from theme colours, is drawn again as a
  // whole after a theme switch (no style of the sheet itself changes to ask for it).
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { queue_draw(); }));
}

DialogHost::Id BottomSheet::open(Gtk::Widget* content, Options options, std::function<void()> onDismissed,
                                 DialogHost::OnClosed onClosed, std::string tag) {
  DialogHost* host = DialogHost::root();
  if (!host) {
    Logger::warning("dialog", "no dialog host: the sheet is not shown");
    return 0;
  }
  auto* layer = Gtk::make_managed<Gtk::Overlay>();
  auto* scrim = Gtk::make_managed<DialogBarrier>(options.barrier);
  layer->add(*scrim);
  auto id = std::make_shared<DialogHost::Id>(0);
  const bool backCloses = options.backCloses;
  auto dismiss = [id, dismissible = options.dismissible, onDismissed = std::move(onDismissed)] {
    if (*id == 0 || !dismissible) return;
    if (onDismissed) onDismissed();
    DialogHost::closeLater(*id);
    *id = 0;  // a second click or key before the close reports nothing again
  };
  auto* sheet = Gtk::make_managed<BottomSheet>(std::move(options), dismiss);
  if (content) sheet->add(*content);
  layer->add_overlay(*sheet);
  layer->signal_get_child_position().connect(
      [layer, sheet](Gtk::Widget* child, Gdk::Rectangle& allocation) {
        if (child != sheet) return false;
        allocation = sheet->placeIn(layer->get_allocated_width(), layer->get_allocated_height());
        return true;
      },
      false);
  sheet->onMoved = [layer] { layer->queue_allocate(); };
  *id = host->open(layer, std::move(onClosed), std::move(tag));
  scrim->onOutside = dismiss;
  if (backCloses) {
    host->setOnBack(*id, [id] {
      if (*id != 0) DialogHost::closeLater(std::exchange(*id, 0));
    });
  } else {
    host->setOnBack(*id, dismiss);
  }
  layer->show_all();
  return *id;
}

Gdk::Rectangle BottomSheet::placeIn(int layerWidth, int layerHeight) const {
  const int room = std::max(0, layerHeight - options_.topGap);
  int height = room;
  if (options_.height) {
    height = std::clamp(*options_.height, 0, room);
  } else if (!options_.reachTopGap) {
    int minimum = 0, natural = 0;
    get_preferred_height_for_width(layerWidth, minimum, natural);
    height = std::min(room, std::max(minimum, natural));
  }
  const double y = layerHeight - height * shown_ + dragOffset_;
  return {0, static_cast<int>(std::lround(y)), layerWidth, height};
}

void BottomSheet::on_map() {
  Gtk::EventBox::on_map();
  if (tick_ == 0 && !settled()) {
    tick_ = add_tick_callback(sigc::mem_fun(*this, &BottomSheet::onTick));
  }
}

bool BottomSheet::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (start_ == 0) start_ = now;  // from the first frame it is drawn in, however late that comes
  const double ms = (now - start_) / 1000.0;
  const double slide = std::clamp(ms / kSlideMs, 0.0, 1.0);
  const double shape = std::clamp(ms / kShapeMs, 0.0, 1.0);
  shown_ = easeOut(slide);
  radius_ = options_.cornerRadius * easeOut(shape);
  if (onMoved) onMoved();
  queue_draw();
  if (slide < 1.0 || shape < 1.0) return true;
  shown_ = 1.0;
  radius_ = options_.cornerRadius;
  tick_ = 0;
  // Slid in and drawn: end-to-end runs scroll or click into it from here (debug level).
  Glib::signal_idle().connect_once([] { g_debug("bottom sheet shown"); });
  return false;
}

bool BottomSheet::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const Color fill = ZQColors::getColor(options_.fill);
  cr->save();
  RoundedPath::add(cr, 0, 0, w, h, radius_, 0);
  cr->clip();
  cr->set_source_rgba(fill.red() / 255.0, fill.green() / 255.0, fill.blue() / 255.0, fill.opacity());
  cr->paint();
  // The content is cut to the same shape (a video reaching into a corner).
  Gtk::EventBox::on_draw(cr);
  cr->restore();
  return true;
}

bool BottomSheet::on_button_press_event(GdkEventButton* event) {
  if (options_.dismissible && event->button == 1 && event->type == GDK_BUTTON_PRESS) {
    dragging_ = true;
    dragStartY_ = event->y_root;
  }
  return true;  // a press on the sheet never reaches the scrim
}

bool BottomSheet::on_motion_notify_event(GdkEventMotion* event) {
  if (dragging_) setDragOffset(std::max(0.0, event->y_root - dragStartY_));
  return true;
}

bool BottomSheet::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !dragging_) return true;
  dragging_ = false;
  const double offset = std::max(0.0, event->y_root - dragStartY_);
  if (offset > get_allocated_height() * kDismissShare && onDismissed_) {
    onDismissed_();
  } else {
    setDragOffset(0);
  }
  return true;
}

void BottomSheet::setDragOffset(double offset) {
  if (offset == dragOffset_) return;
  dragOffset_ = offset;
  if (onMoved) onMoved();
}

}  // namespace moravin
