#include "components/menu/popup_menu.h"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <glibmm/main.h>

#include <memory>

#include "res/theme/focus_ring_style.h"
#include "res/theme/gtk/screen_style.h"
#include "utils/logger.h"

namespace moravin {

namespace {

constexpr unsigned kCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

void style(Gtk::Widget& w, const std::string& css) {
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(css);
    w.get_style_context()->add_provider(provider, kCssPriority);
  } catch (const Glib::Error& e) {
    Logger::warning("menu", "menu style rejected: {}", e.what().raw());
  }
}

// The items' pointer and focus tint, in the theme's divider colour (named colours come from
// the theme's provider on the same screen): the desktop theme's own button hover is light
// and would show as a white bar on the dark card. The focused item is tinted and ringed only
// once the keyboard is in use (the card's "popup-menu-keys"): the first item takes the
// focus when the menu opens, and a menu opened by the mouse shows no item chosen.
constexpr const char* kItemCss = R"css(
button.popup-menu-item { background-image: none; background-color: transparent; }
button.popup-menu-item:hover, .popup-menu-keys button.popup-menu-item:focus { background-color: alpha(@divider, 0.35); }
button.popup-menu-item:focus { outline-style: none; }
)css";

void ensureItemStyle() {
  static bool installed = false;
  // An item fills the card's width, which cuts off what lies outside it: its ring lies inside.
  if (!installed) {
    installed = installScreenStyle(std::string(kItemCss) + FocusRingStyle::namedCss(".popup-menu-keys button.popup-menu-item",
                                                                                   0, FocusRingStyle::Place::inside),
                                   "menu");
  }
}

// The menu's state while it is open: its layer, items and the running animation.
struct MenuState {
  DialogHost::Id id = 0;
  Gtk::Overlay* layer = nullptr;
  Gtk::EventBox* card = nullptr;
  std::vector<Gtk::Button*> buttons;
  RelativeRect position;
  PopupMenuOptions options;
  std::function<void()> onClosed;
  double t = 0;  // entrance value
  bool closing = false;
  gint64 start = 0;
  guint tick = 0;

  void apply(double value) {
    const int n = static_cast<int>(buttons.size());
    card->set_opacity(PopupMenuLayout::cardOpacity(value));
    for (int i = 0; i < n; ++i) buttons[i]->set_opacity(PopupMenuLayout::itemOpacity(i, n, value));
    card->queue_draw();
  }
};

void closeNow(const std::shared_ptr<MenuState>& s) {
  if (DialogHost* h = DialogHost::root()) h->close(s->id);
}

// The exit: quicker than the entrance, then the layer goes.
void closeAnimated(const std::shared_ptr<MenuState>& s) {
  if (s->closing) return;
  s->closing = true;
  s->start = 0;
  s->layer->add_tick_callback([s](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (s->start == 0) s->start = now;
    const double elapsed = (now - s->start) / 1000.0 / std::max(1u, s->options.closeMs);
    const double closing = std::max(0.0, 1.0 - elapsed);
    s->apply(std::min(s->t, PopupMenuLayout::closingValue(closing)));
    if (closing <= 0) {
      // Not from inside the tick of the widget being destroyed.
      Glib::signal_idle().connect_once([s] { closeNow(s); });
      return false;
    }
    return true;
  });
}

// The barrier: a click outside the card closes the menu.
class MenuBarrier final : public Gtk::EventBox {
 public:
  MenuBarrier() {
    set_visible_window(false);
    set_app_paintable(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  }
  std::function<void()> onOutside;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const Color c(PopupMenu::kBarrierArgb);
    cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
    cr->paint();
    return false;
  }
  bool on_button_press_event(GdkEventButton*) override { return true; }
  bool on_button_release_event(GdkEventButton* e) override {
    if (e->button == 1 && onOutside) onOutside();
    return true;
  }
};

}  // namespace

DialogHost::Id PopupMenu::showMenu(const RelativeRect& position, std::vector<PopupMenuItem> items,
                                   PopupMenuOptions options, std::function<void()> onClosed) {
  if (items.empty()) return 0;
  DialogHost* host = DialogHost::root();
  if (!host) return 0;
  ensureItemStyle();
  auto s = std::make_shared<MenuState>();
  s->position = position;
  s->options = options;
  s->onClosed = std::move(onClosed);

  s->layer = Gtk::make_managed<Gtk::Overlay>();
  auto* barrier = Gtk::make_managed<MenuBarrier>();
  s->layer->add(*barrier);
  s->card = Gtk::make_managed<Gtk::EventBox>();
  s->card->get_style_context()->add_class("popup-menu-card");
  style(*s->card, fmt::format("* {{ background-color: {}; border-radius: 10px; box-shadow: 0 12px 18px {}; }}",
                              options.color.toCss(), options.shadowColor.toCss()));
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_top(8);
  column->set_margin_bottom(8);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("popup-menu-item");
    style(*b, "button { border-radius: 0; padding: 0 16px; min-height: 0; border: none; box-shadow: none; }");
    b->set_size_request(-1, static_cast<int>(items[i].height));
    if (items[i].child) {
      items[i].child->set_halign(Gtk::ALIGN_START);
      items[i].child->set_valign(Gtk::ALIGN_CENTER);
      b->add(*items[i].child);
    }
    b->signal_clicked().connect([s, onTap = items[i].onTap] {
      if (s->closing) return;
      s->closing = true;
      // Its own layer first: the action may open a page or dialog that must stay.
      closeNow(s);
      if (onTap) onTap();
    });
    column->pack_start(*b, false, false);
    s->buttons.push_back(b);
  }
  // Up and Down walk the items in a closed loop.
  column->signal_key_press_event().connect(
      [s](GdkEventKey* e) {
        // Any key here (Up, Down, Tab) is the keyboard in use: the focused item shows.
        s->card->get_style_context()->add_class("popup-menu-keys");
        if (e->keyval != GDK_KEY_Up && e->keyval != GDK_KEY_Down) return false;
        const int n = static_cast<int>(s->buttons.size());
        int current = -1;
        for (int i = 0; i < n; ++i) {
          if (s->buttons[i]->is_focus()) current = i;
        }
        const int next = e->keyval == GDK_KEY_Down ? (current + 1) % n : (current <= 0 ? n - 1 : current - 1);
        s->buttons[next]->grab_focus();
        return true;
      },
      false);
  s->card->add(*column);
  s->layer->add_overlay(*s->card);
  s->layer->signal_get_child_position().connect(
      [s](Gtk::Widget* child, Gdk::Rectangle& allocation) {
        if (child != s->card) return false;
        int minW = 0, natW = 0, minH = 0, natH = 0;
        s->card->get_preferred_width(minW, natW);
        const double ow = s->layer->get_allocated_width();
        const double oh = s->layer->get_allocated_height();
        // The card may be as large as the window less 8 on every side.
        const double w = std::min(PopupMenuLayout::cardWidth(natW, s->options.minWidth, s->options.maxWidth),
                                  std::max(0.0, ow - 2 * PopupMenuLayout::kScreenMargin));
        s->card->get_preferred_height_for_width(static_cast<int>(w), minH, natH);
        const double h = std::min(std::clamp<double>(natH, s->options.minHeight, s->options.maxHeight),
                                  std::max(0.0, oh - 2 * PopupMenuLayout::kScreenMargin));
        const MenuPoint p = PopupMenuLayout::place(s->position, ow, oh, w, h);
        allocation = Gdk::Rectangle(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(w),
                                    static_cast<int>(h));
        return true;
      },
      false);
  s->id = host->open(s->layer, [s](std::any) {
    if (s->onClosed) s->onClosed();
    s->onClosed = nullptr;
  }, "menu");
  barrier->onOutside = [s] { closeAnimated(s); };
  host->setOnBack(s->id, [s] { closeAnimated(s); });
  s->apply(0);
  s->layer->add_tick_callback([s](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (s->closing) return false;
    const gint64 now = clock->get_frame_time();
    if (s->start == 0) s->start = now;
    s->t = std::min(1.0, (now - s->start) / 1000.0 / std::max(1u, s->options.openMs));
    s->apply(s->t);
    return s->t < 1;
  });
  // The keyboard starts on the entry in force, else on the first.
  std::size_t start = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].current) {
      start = i;
      break;
    }
  }
  s->buttons[start]->grab_focus();
  // Opened from the keyboard: the focused item shows at once.
  if (auto* window = dynamic_cast<Gtk::Window*>(s->layer->get_toplevel()); window && window->get_focus_visible()) {
    s->card->get_style_context()->add_class("popup-menu-keys");
  }
  return s->id;
}

}  // namespace moravin
