// The style sheet of the picker components (drop-down faces and lists, flyouts, picker
// rows, footers), written with the theme's named colours so it follows every theme
// switch. Installed once on the default screen. UI thread.
#pragma once

namespace moravin {

class PickerStyle final {
 public:
  PickerStyle() = delete;
  static void ensureInstalled();
};

}  // namespace moravin
