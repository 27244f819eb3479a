#include "modules/main/pages/shell_images.h"

#include <gtkmm/image.h>

namespace moravin {

Gtk::Widget* ShellImages::image(const char* key, int width, const char* tint) {
  auto* img = Gtk::make_managed<Gtk::Image>();
  img->set_from_icon_name("image-missing", Gtk::ICON_SIZE_BUTTON);
  img->set_pixel_size(width);
  return img;
}

}  // namespace moravin
