// Modal layers over the whole window (alerts, cards, the loading overlay): each is a
// full-window widget stacked on a Gtk::Overlay above the pages. Closing a layer
// hands its result to the opener's callback exactly once. While a layer is open it holds
// the keyboard: the page under it loses the focus, Tab walks only the topmost layer, and
// no key reaches a widget outside it; closing the layer gives the focus back to the
// widget that had it. UI thread.
#pragma once

#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/widget_disposer.h"

namespace Gtk {
class Window;
}

namespace moravin {

class DialogHost final {
 public:
  using Id = unsigned;
  using OnClosed = std::function<void(std::any result)>;

  // Hosts layers on `overlay` (which must outlive the host).
  explicit DialogHost(Gtk::Overlay& overlay);
  ~DialogHost();
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  // The host of the application's root window, or nullptr before it exists.
  [[nodiscard]] static DialogHost* root();
  static void setRoot(DialogHost* host);
  // Closes `id` on the main loop's next turn: for callers that run inside that layer.
  static void closeLater(Id id);

  // Shows `layer` (a managed widget that fills the window) on top of everything.
  Id open(Gtk::Widget* layer, OnClosed onClosed = nullptr, std::string tag = {});
  // Closes the layer; false when it is not open (already closed).
  bool close(Id id, std::any result = {});
  // Closes the topmost layer, whatever it is; false when none is open.
  bool closeTop(std::any result = {});
  // Closes every layer, topmost first, also one that a closing layer's callback opens
  // (bounded); answers how many were closed.
  std::size_t closeAll();

  // What the back key (Escape) does to layer `id` while it is on top: usually what a
  // click outside it does, or the dialog's cancel. Without one the back key closes it.
  void setOnBack(Id id, std::function<void()> onBack);
  // Hands the back key to the topmost layer; false when no layer is open.
  bool handleBack();
  // Moves the keyboard from `from` as Tab (forward) or Shift+Tab (backward) would: inside
  // the root host's topmost layer when `from` is in it, round from its last control to its
  // first; elsewhere through the window. For controls whose own keys walk on (a picker
  // column's Left and Right).
  static void moveFocus(Gtk::Widget& from, Gtk::DirectionType direction);

  [[nodiscard]] bool isOpen(Id id) const;
  // The size of the area the layers cover (the window's content), 0 x 0 before it is laid
  // out; dialogs that arrange themselves by the window's shape read it.
  [[nodiscard]] int width() const { return overlay_.get_allocated_width(); }
  [[nodiscard]] int height() const { return overlay_.get_allocated_height(); }
  [[nodiscard]] std::size_t count() const { return layers_.size(); }
  // The topmost layer's widget (nullptr when none).
  [[nodiscard]] Gtk::Widget* topLayer() const { return layers_.empty() ? nullptr : layers_.back().widget; }
  // Tag of the topmost layer ("" when none).
  [[nodiscard]] std::string topTag() const;

 private:
  // A widget that may be destroyed while we hold it: reads nullptr then.
  class WeakWidget;
  struct Layer {
    Id id;
    Gtk::Widget* widget;
    OnClosed onClosed;
    std::string tag;
    std::function<void()> onBack;
    // The window's focus widget when the layer opened, given the focus back on close.
    std::shared_ptr<WeakWidget> previousFocus;
  };
  // The window's key presses while a layer is open; true when the key was used here.
  bool onKey(GdkEventKey* event);
  // Tab's walk inside the topmost layer (which must exist).
  void walkTop(Gtk::DirectionType direction);
  [[nodiscard]] Gtk::Window* window() const;
  Gtk::Overlay& overlay_;
  std::vector<Layer> layers_;
  sigc::connection keys_;
  // Closed layers, hidden, waiting for the idle that destroys them.
  WidgetDisposer closed_{overlay_};
  Id next_ = 0;
};

}  // namespace moravin
