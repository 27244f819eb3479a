// The body every settings page shares: a vertical scroll view of rounded cards of rows,
// rebuilt as a whole (rows read their values anew) whenever the page asks. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "components/setting/setting_bar.h"
#include "framework/lifetime.h"
#include "framework/registry.h"
#include "framework/ui/widget_disposer.h"

namespace moravin {

class SettingScrollPage : public Gtk::ScrolledWindow {
 public:
  // Empties the page, builds it again through build() and shows it.
  void rebuild();

 protected:
  SettingScrollPage();
  // Adds the page's cards with addCard().
  virtual void build() = 0;
  // A card of `rows` (managed) stacked with hairline gaps, 10 x s from its neighbours;
  // `dimmed` rows (same length, may be empty) are drawn at half opacity.
  void addCard(const std::vector<Gtk::Widget*>& rows, const std::vector<bool>& dimmed = {});
  // Puts `fresh` (managed) where the row `old` of this build stands; `old` goes once the
  // handler that asked returned. Nothing happens when `old` is not a row of this build.
  void replaceRow(Gtk::Widget& old, Gtk::Widget& fresh);
  // The rows pages build most (managed): a drop-down over `items` showing `value`, and a
  // switch showing `value` (no `changed`: disabled).
  [[nodiscard]] static Gtk::Widget* dropRow(std::string title, std::vector<std::string> items, std::string value,
                                            std::function<void(int)> chosen, SettingShape shape,
                                            bool disabled = false);
  // Takes the page's controller T, registered by its route's binding: the page builds
  // now, rebuilds on the controller's updates and forgets it when it closes. Without one
  // the page stays empty.
  template <class T>
  void followController(T*& controller, Lifetime& lifetime) {
    controller = Registry::instance().find<T>();
    if (controller != nullptr) {
      lifetime.add(controller->signalUpdate().connect([this] { rebuild(); }));
      lifetime.add(controller->signalClosed().connect([&controller, &lifetime] {
        lifetime.clear();
        controller = nullptr;
      }));
    }
    rebuild();
  }
  // What a dialog this page opens (a picker, an alert) does on confirm, run on the
  // controller T registered when it is confirmed. The dialog outlives the page: a theme or
  // language switch builds the page again under it and frees this one, so the action
  // never goes through the page. Nothing happens when no T is registered then.
  // `onController<C, const std::vector<int>&>([](C& c, const std::vector<int>& v) { ... })`.
  template <class T, class... Args, class F>
  [[nodiscard]] static std::function<void(Args...)> onController(F act) {
    return [act = std::move(act)](Args... args) {
      if (T* controller = Registry::instance().find<T>()) act(*controller, std::forward<Args>(args)...);
    };
  }
  [[nodiscard]] static Gtk::Widget* switchRow(std::string title, bool value, std::function<void(bool)> changed,
                                              SettingShape shape);

 private:
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  WidgetDisposer replaced_{body_};  // the previous build's cards
  std::vector<Gtk::Widget*> rows_;   // this build's rows in order, numbered so in the log
};

}  // namespace moravin
