/*
 * Builds the picture and the hint's pill, then lets the callback given to follow fill both from
 * the stored keys, at once and on each switch. Sizes are worked out once, in the constructor; only
 * the text and picture are renewed later.
 */
#include "components/common/loading_empty2.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_css.h"

namespace moravin {

LoadingEmpty2::LoadingEmpty2(std::string textKey, std::string imageKey)
    : textKey_(std::move(textKey)), imageKey_(std::move(imageKey)) {
  get_style_context()->add_class("loading-empty2");
  const int side = static_cast<int>(100 * scaleFactor);
  image_.set_size_request(side, side);
  // The pill and text follow the theme through its named colour.
  auto pill = Gtk::CssProvider::create();
  // Vertical padding comes first: a scaleFactor of 1.5 gives 7.5px above and below, 15px at the
  // sides. The 50px radius gives half-round ends while the pill is at most 100px high.
  pill->load_from_data(fmt::format("* {{ border: 1px solid alpha(@textWeak, 0.5); border-radius: 50px; padding: {}px {}px; }}",
                                   5 * scaleFactor, 10 * scaleFactor));
  pill_.get_style_context()->add_provider(pill, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  auto textCss = Gtk::CssProvider::create();
  textCss->load_from_data(fmt::format("* {{ color: @textWeak; font-size: {}px; }}",
                                   14 * ThemeCss::textScale()));
  label_.get_style_context()->add_provider(textCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  pill_.pack_start(label_, false, false);
  // Without this the vertical group would stretch the pill to its full width whenever the picture
  // is wider.
  pill_.set_halign(Gtk::ALIGN_CENTER);
  pill_.set_margin_top(20);
  group().pack_start(image_, false, false);
  group().pack_start(pill_, false, false);
  follow([this, side] {
    label_.set_text(LanguageService::tr(textKey_));
    image_.set(ZQImageLoader::render(ZQImages::getImgPath(imageKey_, ImageFormat::svg), side, side));
  });
}

}  // namespace moravin
