// Tells the user once, in the window, that start-up found a record box damaged and cut it:
// which file, how many records could not be read, and where the file as found was kept.
// UI thread.
#pragma once

#include <string>
#include <vector>

#include "storage/hive_db/hive_box.h"

namespace moravin {

class DamagedDataNotice final {
 public:
  DamagedDataNotice() = delete;

  // The notice's text for what the boxes cut, a paragraph per box; empty for nothing.
  [[nodiscard]] static std::string text(const std::vector<HiveBox::Damage>& damage);
  // Takes what the boxes cut at opening (HiveDb::takeDamage) and, when anything, shows it
  // in an alert over the window.
  static void showOnce();
};

}  // namespace moravin
