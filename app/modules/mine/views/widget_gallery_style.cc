#include "modules/mine/views/widget_gallery_style.h"

#include "res/theme/gtk/screen_style.h"

namespace moravin {

void WidgetGalleryStyle::install() {
  static bool installed = false;
  if (installed) return;
  // Named colours resolve against the theme's sheet, so the tint follows a theme switch.
  installed = installScreenStyle(
      "button.widget-caption { background: none; border: none; box-shadow: none; padding: 2px 8px; }\n"
      "button.widget-caption label { color: @primary; font-size: 14px; }\n",
      "widget gallery");
}

}  // namespace moravin
