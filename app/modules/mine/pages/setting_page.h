// The settings dialog's content: a title bar (drag area, close button), the pane of seven
// items and the page area, a nested navigator "2" whose stack holds only the chosen page.
// Registers its SettingController while it exists. Rebuilt in place when the theme or the
// language switches, keeping the shown page's route. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "framework/lifetime.h"
#include "framework/ui/navigator.h"
#include "framework/ui/widget_disposer.h"

namespace moravin {

class SettingController;

class SettingPage final : public Gtk::Box {
 public:
  // `initialRoute` absent: the account page.
  explicit SettingPage(std::optional<std::string> initialRoute = std::nullopt);
  ~SettingPage() override;

  // Lets the pages built elsewhere (account, about) take their item's route;
  // until one is set the route shows an empty page.
  static void setRoute(RouteDef route);
  // The route table of the page area, in the pane's order.
  [[nodiscard]] static std::vector<RouteDef> routes();

  [[nodiscard]] SettingController& controller() { return *controller_; }
  [[nodiscard]] Navigator& navigator() { return *navigator_; }
  // Item `index` of the pane as a tap does.
  void tapItem(std::size_t index);
  [[nodiscard]] Gtk::Widget* itemWidget(std::size_t index);

 private:
  void buildPane();
  // buildPane, the keyboard kept on the item it was on.
  void rebuildPane();
  SettingController* controller_ = nullptr;
  Gtk::Box pane_{Gtk::ORIENTATION_VERTICAL};
  Navigator* navigator_ = nullptr;
  std::vector<Gtk::Widget*> items_;
  WidgetDisposer replacedItems_{pane_};
  Lifetime lifetime_;
};

}  // namespace moravin
