/*
 * Builds the picture-over-hint view in one pass and leaves its content to the callback given to
 * follow. That callback runs once inside the constructor, then on each switch, reading the keys
 * kept as members.
 */
#include "components/common/loading_empty.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_css.h"

namespace moravin {

LoadingEmpty::LoadingEmpty(std::string textKey, std::string imageKey, double imageHeight)
    : textKey_(std::move(textKey)), imageKey_(std::move(imageKey)) {
  get_style_context()->add_class("loading-empty");
  const int height = static_cast<int>(imageHeight);
  image_.set_size_request(100, height);
  // A named colour of the theme's sheet, so the hint follows a theme switch by itself.
  auto css = Gtk::CssProvider::create();
  css->load_from_data(fmt::format("* {{ color: @hintText; font-size: {}px; }}", 14 * ThemeCss::textScale()));
  // Added to the label's own style context, the "*" rule styles the label alone, not the picture.
  label_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  label_.set_margin_top(20);
  label_.set_justify(Gtk::JUSTIFY_CENTER);
  label_.set_line_wrap(true);
  group().pack_start(image_, false, false);
  group().pack_start(label_, false, false);
  // Height is captured by value because the callback outlives the constructor's locals.
  follow([this, height] {
    label_.set_text(LanguageService::tr(textKey_));
    image_.set(ZQImageLoader::render(ZQImages::getImgPath(imageKey_, ImageFormat::svg), 100, height));
  });
}

}  // namespace moravin
