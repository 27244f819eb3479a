// The settings dialog's state: which page of its pane is shown (`pageUri`), the pane's
// items in their fixed order, and what a tap on an item does. No GTK. UI thread.
#pragma once

#include <array>
#include <string>

#include "framework/controller.h"

namespace moravin {

class SettingController final : public Controller {
 public:
  struct Item {
    const char* icon;      // image key
    const char* titleKey;  // translation key
    const char* route;     // also the item's identity
  };
  static constexpr const char* kDefaultRoute = "/accountset";
  static constexpr std::array<Item, 7> kItems{{
      {"iconuAccount", "accountSetting", "/accountset"},
      {"iconuTheme", "change_theme", "/theme"},
      {"iconuCalendar", "calendar", "/calendarset"},
      {"iconuCell", "cell", "/cellset"},
      {"iconuOtherSetting", "otherSetting", "/otherset"},
      {"iconuMulti", "mutiClientSync", "/multisync"},
      {"iconuAbout", "aboutUs", "/about"},
  }};

  [[nodiscard]] const std::string& pageUri() const { return pageUri_; }
  // Stores the route and rebuilds the dialog.
  void setPageUri(std::string route);
  // The position of the first item whose route is `pageUri` (0 for a route of none).
  [[nodiscard]] std::size_t selectedIndex() const;
  // A tap on item `index`: false (nothing to do) for the shown page or an unknown index;
  // else `pageUri` moves there and the caller replaces the page area's stack.
  bool tap(std::size_t index);

 private:
  std::string pageUri_ = kDefaultRoute;
};

}  // namespace moravin
