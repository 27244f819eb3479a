// The style of the icon buttons in the home tab's title row (pager arrows, cloud, menu):
// flat, with a faint hover fill in the title colour, so the icon stays readable in both
// theme variants (the toolkit's own hover fill is light and hid the white icons of the
// dark variant). Written with the theme's named colours; installed once on the default
// screen. UI thread.
#pragma once

namespace moravin {

class HomeIconStyle final {
 public:
  HomeIconStyle() = delete;
  static void ensureInstalled();
};

}  // namespace moravin
