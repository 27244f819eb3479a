#include "framework/ui/dialog_host.h"

#include <glib.h>
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <memory>

#include "framework/ui/named_widget.h"
#include "framework/ui/paint_log.h"

namespace moravin {

namespace {
DialogHost* gRoot = nullptr;

// "dialog <id> drawn: <tag>" (debug level) once the layer's first frame is on the screen:
// end-to-end runs read its pixels or send it keys then, not after a guessed pause.
void logFirstFrame(Gtk::Widget& layer, DialogHost::Id id, const std::string& tag) {
  if (PaintLog::off()) return;
  auto once = std::make_shared<sigc::connection>();
  *once = layer.signal_draw().connect(
      [&layer, once, id, tag](const Cairo::RefPtr<Cairo::Context>&) {
        once->disconnect();
        // Not for a layer closed (hidden, then destroyed) before the frame was out.
        PaintLog::afterPaint(layer, [&layer, id, tag] {
          if (layer.get_visible()) g_debug("dialog %u drawn: %s", id, tag.c_str());
        });
        return false;
      },
      true);
}
bool inside(const Gtk::Widget* widget, Gtk::Widget& layer) {
  return widget != nullptr && (widget == &layer || widget->is_ancestor(layer));
}

// Takes the window's focus away and forgets each container's focused child, so the next
// Tab starts at the first (or, backwards, the last) field again, as GTK's own wrap does.
void unsetFocus(Gtk::Window& window) {
  if (Gtk::Widget* focus = window.get_focus()) {
    for (Gtk::Container* parent = focus->get_parent(); parent != nullptr; parent = parent->get_parent()) {
      gtk_container_set_focus_child(parent->gobj(), nullptr);
    }
  }
  window.unset_focus();
}

}  // namespace

class DialogHost::WeakWidget final {
 public:
  explicit WeakWidget(Gtk::Widget* widget) : widget_(widget ? widget->gobj() : nullptr) {
    if (widget_) g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    // A widget without a name of its own answers its type's name, which says nothing.
    if (widget != nullptr && widget->get_name().raw() != G_OBJECT_TYPE_NAME(widget->gobj())) name_ = widget->get_name();
  }
  ~WeakWidget() {
    if (widget_) g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }
  WeakWidget(const WeakWidget&) = delete;
  WeakWidget& operator=(const WeakWidget&) = delete;
  [[nodiscard]] Gtk::Widget* get() const { return widget_ ? Glib::wrap(widget_) : nullptr; }
  // Its name when it was given one: a page built again meanwhile (a theme or language
  // switch) has a widget of that name in its place.
  [[nodiscard]] const Glib::ustring& name() const { return name_; }

 private:
  GtkWidget* widget_;
  Glib::ustring name_;
};

DialogHost::DialogHost(Gtk::Overlay& overlay) : overlay_(overlay) {}

DialogHost::~DialogHost() {
  keys_.disconnect();
  if (gRoot == this) gRoot = nullptr;
  // Closed layers still waiting go with the overlay.
}

DialogHost* DialogHost::root() { return gRoot; }

void DialogHost::closeLater(Id id) {
  Glib::signal_idle().connect_once([id] {
    if (DialogHost* h = DialogHost::root()) h->close(id);
  });
}
void DialogHost::setRoot(DialogHost* host) { gRoot = host; }

DialogHost::Id DialogHost::open(Gtk::Widget* layer, OnClosed onClosed, std::string tag) {
  const Id id = ++next_;
  layer->set_halign(Gtk::ALIGN_FILL);
  layer->set_valign(Gtk::ALIGN_FILL);
  layer->show_all();
  Gtk::Window* w = window();
  // The focus before the layer came: a field inside it may take the focus as it is added.
  auto previousFocus = std::make_shared<WeakWidget>(w ? w->get_focus() : nullptr);
  overlay_.add_overlay(*layer);
  g_debug("dialog %u opened: %s", id, tag.c_str());
  logFirstFrame(*layer, id, tag);
  if (w != nullptr) {
    // The page's focused button must not take an Enter meant for the dialog; the dialog
    // puts the focus where it wants it (it may have already), or Tab brings it in.
    if (!inside(w->get_focus(), *layer)) unsetFocus(*w);
    if (!keys_.connected()) {
      // Connected after the window's back-key handler, so Escape is still the back key.
      keys_ = w->signal_key_press_event().connect(sigc::mem_fun(*this, &DialogHost::onKey), false);
    }
  }
  layers_.push_back({id, layer, std::move(onClosed), std::move(tag), nullptr, std::move(previousFocus)});
  return id;
}

bool DialogHost::close(Id id, std::any result) {
  for (auto it = layers_.begin(); it != layers_.end(); ++it) {
    if (it->id != id) continue;
    const bool wasTop = std::next(it) == layers_.end();
    Layer layer = std::move(*it);
    layers_.erase(it);
    g_debug("dialog %u closed: %s", layer.id, layer.tag.c_str());
    // "dialog <id> gone: <tag>" once the window without the layer is on the screen (its
    // dimming too): end-to-end runs read what lay under it then.
    PaintLog::afterPaint(overlay_, [id = layer.id, tag = layer.tag] { g_debug("dialog %u gone: %s", id, tag.c_str()); });
    if (layers_.empty()) keys_.disconnect();
    // The focus goes back where it was before the layer opened, if that widget is still
    // there and under what is now on top. A text field gets it back with its caret where
    // it was: a plain grab selects all its text, and the next key would replace it.
    Gtk::Widget* previous = layer.previousFocus ? layer.previousFocus->get() : nullptr;
    // When it was built again under the layer, its namesake gets the focus.
    if (previous == nullptr && wasTop && layer.previousFocus && !layer.previousFocus->name().empty()) {
      Gtk::Widget* scope = layers_.empty() ? static_cast<Gtk::Widget*>(window()) : layers_.back().widget;
      Gtk::Widget* again = scope != nullptr ? findNamed(*scope, layer.previousFocus->name()) : nullptr;
      if (again != nullptr && again->get_can_focus()) previous = again;
    }
    if (wasTop && previous && previous->get_mapped() &&
        (layers_.empty() || inside(previous, *layers_.back().widget))) {
      if (auto* field = dynamic_cast<Gtk::Entry*>(previous)) {
        field->grab_focus_without_selecting();
      } else {
        previous->grab_focus();
      }
    }
    // Hidden now, destroyed once a handler inside the layer that closed it returned.
    closed_.dispose(layer.widget);
    if (layer.onClosed) layer.onClosed(std::move(result));
    return true;
  }
  return false;
}

bool DialogHost::closeTop(std::any result) {
  if (layers_.empty()) return false;
  return close(layers_.back().id, std::move(result));
}

std::size_t DialogHost::closeAll() {
  // A callback that opens a layer each time it is closed must not keep this going forever.
  constexpr std::size_t kMaxOpenedWhileClosing = 16;
  const std::size_t limit = layers_.size() + kMaxOpenedWhileClosing;
  std::size_t closed = 0;
  while (closed < limit && closeTop()) ++closed;
  return closed;
}

void DialogHost::setOnBack(Id id, std::function<void()> onBack) {
  for (auto& l : layers_) {
    if (l.id == id) l.onBack = std::move(onBack);
  }
}

bool DialogHost::handleBack() {
  if (layers_.empty()) return false;
  const Layer& top = layers_.back();
  g_debug("dialog %u back key: %s", top.id, top.tag.c_str());
  if (!top.onBack) return close(top.id);
  // A copy: the handler may close the layer that holds it.
  auto onBack = top.onBack;
  onBack();
  return true;
}

bool DialogHost::isOpen(Id id) const {
  for (const auto& l : layers_) {
    if (l.id == id) return true;
  }
  return false;
}

Gtk::Window* DialogHost::window() const {
  auto* w = dynamic_cast<Gtk::Window*>(overlay_.get_toplevel());
  return w && w->get_is_toplevel() ? w : nullptr;
}

bool DialogHost::onKey(GdkEventKey* event) {
  Gtk::Window* w = window();
  if (layers_.empty() || !w) return false;
  Gtk::Widget& layer = *layers_.back().widget;
  const bool focusInside = inside(w->get_focus(), layer);
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
  const bool tab = event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_KP_Tab ||
                   event->keyval == GDK_KEY_ISO_Left_Tab;
  if (tab && mods == 0) {
    // Tab walks the topmost layer only, round from its last field to its first.
    const auto direction = (event->state & GDK_SHIFT_MASK) || event->keyval == GDK_KEY_ISO_Left_Tab
                               ? Gtk::DIR_TAB_BACKWARD
                               : Gtk::DIR_TAB_FORWARD;
    // A field that walks its own form (past its clear and eye buttons) goes first.
    if (focusInside && gtk_window_propagate_key_event(w->gobj(), event)) return true;
    walkTop(direction);
    return true;
  }
  // A key while the focus is outside the dialog (nowhere, or on the page under it) is
  // dropped: it was meant for the dialog.
  return !focusInside;
}

void DialogHost::walkTop(Gtk::DirectionType direction) {
  Gtk::Window* w = window();
  if (layers_.empty() || w == nullptr) return;
  Gtk::Widget& layer = *layers_.back().widget;
  if (!inside(w->get_focus(), layer) || !layer.child_focus(direction)) {
    unsetFocus(*w);
    layer.child_focus(direction);
  }
  w->set_focus_visible(true);
  Gtk::Widget* focus = w->get_focus();
  g_debug("dialog %u focus: %s", layers_.back().id, focus ? focus->get_name().c_str() : "none");
}

void DialogHost::moveFocus(Gtk::Widget& from, Gtk::DirectionType direction) {
  DialogHost* host = root();
  if (host != nullptr && !host->layers_.empty() && inside(&from, *host->layers_.back().widget)) {
    host->walkTop(direction);
  } else if (Gtk::Widget* top = from.get_toplevel()) {
    top->child_focus(direction);
  }
}

std::string DialogHost::topTag() const { return layers_.empty() ? std::string() : layers_.back().tag; }

}  // namespace moravin
