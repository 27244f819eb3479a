#include "components/picker/flyout_layer.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "utils/logger.h"

namespace moravin {

namespace {

constexpr double kFadeMs = 150;

// The whole window: a click on it (outside the box) or Escape anywhere inside closes.
class FlyoutBarrier final : public Gtk::EventBox {
 public:
  FlyoutBarrier() {
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  }
  std::function<void()> onOutside;
  Gtk::Widget* box = nullptr;

 protected:
  bool on_button_press_event(GdkEventButton*) override { return true; }
  bool on_button_release_event(GdkEventButton* e) override {
    if (e->button == 1 && onOutside && !inside(e)) onOutside();
    return true;
  }
  bool on_key_press_event(GdkEventKey* e) override {
    if (e->keyval == GDK_KEY_Escape && onOutside) {
      onOutside();
      return true;
    }
    return Gtk::EventBox::on_key_press_event(e);
  }

 private:
  bool inside(GdkEventButton* e) const {
    if (!box) return false;
    int x = 0, y = 0;
    if (!const_cast<FlyoutBarrier*>(this)->translate_coordinates(*box, static_cast<int>(e->x), static_cast<int>(e->y),
                                                                  x, y)) {
      return false;
    }
    return x >= 0 && y >= 0 && x < box->get_allocated_width() && y < box->get_allocated_height();
  }
};

// Fades `content` in from where it was just placed, over frames.
void fadeIn(Gtk::Widget& content, DialogHost::Id id, const std::string& shown) {
  const gint64 start = g_get_monotonic_time();
  content.add_tick_callback([&content, start, id, shown](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const double t = std::clamp((clock->get_frame_time() - start) / 1000.0 / kFadeMs, 0.0, 1.0);
    content.set_opacity(t);
    if (t < 1.0) return true;
    // Placed and faded in: end-to-end runs click into it or read it then (debug level).
    Glib::signal_idle().connect_once([id, shown] { g_debug("dialog %u shown: %s", id, shown.c_str()); });
    return false;
  });
}

}  // namespace

DialogHost::Id FlyoutLayer::open(Gtk::Widget& anchor, Gtk::Widget* content, Place place,
                                 std::function<void()> onDismissed, DialogHost::OnClosed onClosed, const char* tag) {
  DialogHost* host = DialogHost::root();
  if (!host || !content) {
    Logger::warning("picker", "no dialog host: the flyout is not shown");
    return 0;
  }
  auto* barrier = Gtk::make_managed<FlyoutBarrier>();
  auto* fixed = Gtk::make_managed<Gtk::Fixed>();
  barrier->add(*fixed);
  barrier->box = content;
  content->set_opacity(0);
  fixed->put(*content, 0, 0);
  const DialogHost::Id id = host->open(barrier, std::move(onClosed), tag);
  barrier->onOutside = [id, onDismissed = std::move(onDismissed)] {
    if (onDismissed) onDismissed();
    DialogHost::closeLater(id);
  };
  // Placed once the layer knows its size and where the anchor lies in it.
  auto last = std::make_shared<std::optional<Box>>();
  barrier->signal_size_allocate().connect([barrier, fixed, content, &anchor, place, last, id,
                                           shown = std::string(tag ? tag : "")](Gtk::Allocation& a) {
    int ax = 0, ay = 0;
    const bool ok = anchor.translate_coordinates(*barrier, 0, 0, ax, ay);
    if (!ok) return;
    const Box b = place(ax, ay, a.get_width(), a.get_height());
    const bool first = !*last;
    if (!first && (*last)->left == b.left && (*last)->top == b.top && (*last)->width == b.width &&
        (*last)->height == b.height) {
      return;  // placed already; moving again would only ask for another allocation
    }
    *last = b;
    // Applied after this allocation (a size or position set inside it would not be laid
    // out until something else asked for a new one), yet ahead of the next frame: a plain
    // idle waits behind every frame while frames come late (a busy machine), and the
    // content would fade in at the layer's corner and log "shown" before it moved.
    Glib::signal_idle().connect_once(
        sigc::track_obj(
            [fixed, content, b, first, id, shown] {
              content->set_size_request(b.width, b.height);
              fixed->move(*content, b.left, b.top);
              if (first) fadeIn(*content, id, shown);
            },
            *content),
        Glib::PRIORITY_HIGH_IDLE);
  });
  barrier->show_all();
  return id;
}

}  // namespace moravin
