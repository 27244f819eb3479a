/*
 * Holds the edit mode and window width behind the card tabs, and calls update() when either is set
 * or a tint key changes, so that the listening page rebuilds.
 */
#include "modules/notify/controllers/card_tab_controller.h"

#include <algorithm>
#include <cmath>

#include "init/constants.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

void CardTabController::listenTint() {
  for (const char* key : {"theme_color_opacity", "theme_color_solid"}) {
    lifetime().add(SharedPref::box().listenKey(key, [this](const auto&) { update(); }));
  }
}

void CardTabController::setEditMode(bool on) {
  editMode_ = on;
  update();
}

void CardTabController::closeEditMode() {
  if (editMode_) setEditMode(false);
}

void CardTabController::onWindowMove(std::optional<double> windowWidth) {
  windowWidth_ = windowWidth;
  update();
}

// At scale 1 and a column width of 400, a window of 1300 gives 3.25, so 3 columns; one of 300
// gives 0, raised to 1.
int CardTabController::columnCount(std::optional<double> windowWidth, double scale, double columnWidth) {
  if (!windowWidth) return kDefaultColumns;
  return std::max(1, static_cast<int>(std::floor(*windowWidth / (columnWidth * scale))));
}

int CardTabController::columnCount() const { return columnCount(windowWidth_, scaleFactor, columnWidth_); }

}  // namespace moravin
