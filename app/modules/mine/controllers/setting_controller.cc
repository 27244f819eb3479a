/*
 * Keeps the shown page as a route string and works out the selected item from it.
 */
#include "modules/mine/controllers/setting_controller.h"

namespace moravin {

void SettingController::setPageUri(std::string route) {
  pageUri_ = std::move(route);
  update();
}

std::size_t SettingController::selectedIndex() const {
  for (std::size_t i = 0; i < kItems.size(); ++i) {
    if (pageUri_ == kItems[i].route) return i;
  }
  return 0;
}

bool SettingController::tap(std::size_t index) {
  // The index is checked first, so kItems is not read past its seven entries.
  if (index >= kItems.size() || pageUri_ == kItems[index].route) return false;
  setPageUri(kItems[index].route);
  return true;
}

}  // namespace moravin
