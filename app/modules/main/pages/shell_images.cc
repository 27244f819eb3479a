#include "modules/main/pages/shell_images.h"

#include <string_view>

#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/zq_colors.h"

namespace moravin {

Gtk::Widget* ShellImages::image(const char* key, int width, const char* tint) {
  // The phone and settings pictures are drawn from SVG, the rest from PNG.
  const std::string_view k = key;
  const ImageFormat format = (k == "tabPhone" || k == "tabSetting") ? ImageFormat::svg : ImageFormat::png;
  std::optional<Color> color;
  if (tint) color = ZQColors::getColor(tint);
  return ZQImageLoader::getImage(key, color, format, width, width);
}

}  // namespace moravin
