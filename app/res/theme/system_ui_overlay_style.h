// The colours and icon brightness of the window's system bars (status and navigation), as
// the title bar and pages hand them to the window. Plain value type.
#pragma once

#include "utils/color.h"

namespace moravin {

enum class Brightness { light, dark };

struct SystemUiOverlayStyle {
  Color navigationBarColor;
  Brightness navigationBarIconBrightness = Brightness::dark;
  Color statusBarColor;  // transparent in every style of this system
  Brightness statusBarBrightness = Brightness::light;
  Brightness statusBarIconBrightness = Brightness::dark;

  bool operator==(const SystemUiOverlayStyle&) const = default;
};

}  // namespace moravin
