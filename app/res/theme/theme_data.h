// What the light or dark variant of the application theme consists of. Plain value type.
#pragma once

#include <string>

#include "utils/color.h"
#include "res/theme/system_ui_overlay_style.h"

namespace moravin {

struct ThemeData {
  Brightness brightness = Brightness::light;
  Color primary;
  Color pageBackground;
  Color titleBarBackground;
  double titleBarElevation = 0;          // also while content scrolls under the bar
  double titleBarScrolledElevation = 0;
  SystemUiOverlayStyle titleBarOverlayStyle;  // computed when the data is built
  std::string fontFamily;
};

}  // namespace moravin
