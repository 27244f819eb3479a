#include "components/textfield/borderless_text_field.h"

#include "components/textfield/entry_hint.h"
#include "components/textfield/unfocused_selection.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {

// Above the theme and shell sheets, so the field's own look wins over the generic entry rule.
constexpr unsigned kFieldCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

std::string fieldCss(const TextStyle& style, Color fill, double scale, double textScale) {
  auto px = [](double v) { return fmt::format("{:g}px", v); };
  const double fontSize = style.fontSize * textScale;
  // GTK 3 has no line-height: one line of the style's height is the text area's minimum.
  const double lineHeight = fontSize * style.height.value_or(1.0);
  std::string css = fmt::format(
      "entry {{ background-color: {}; background-image: none; border: none; box-shadow: none; outline: none;"
      " border-radius: {}; padding: {} {}; min-height: {};"
      " color: {}; font-family: \"{}\"; font-size: {}; font-weight: {};",
      fill.toCss(), px(25 * scale), px(12 * scale), px(15 * scale), px(lineHeight), style.color.toCss(),
      style.fontFamily, px(fontSize), style.fontWeight);
  if (style.letterSpacing) css += fmt::format(" letter-spacing: {};", px(*style.letterSpacing));
  css += " }\n";
  css += unfocusedSelectionCss("entry");
  return css;
}

}  // namespace

BorderlessTextField::BorderlessTextField(std::shared_ptr<TextEditingController> controller,
                                         std::shared_ptr<FocusNode> focusNode, Options options)
    : options_(std::move(options)),
      binding_(*this, std::move(controller), std::move(focusNode), InputLimit{options_.maxLength}) {
  set_has_frame(false);
  set_hexpand(true);
  set_alignment(0.0f);
  get_style_context()->add_provider(provider_, kFieldCssPriority);
  restyle();
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { restyle(); }));
  // The limit is kept by the binding rather than by the buffer's own maximum, which would
  // cut a longer text the caller hands in before the user has touched it.
  binding_.signalEdited().connect(sigc::mem_fun(*this, &BorderlessTextField::onEdited));
}

void BorderlessTextField::restyle() {
  const Color fill = options_.fillColor.value_or(ZQColors::getColor("textFill"));
  try {
    provider_->load_from_data(fieldCss(options_.style, fill, scaleFactor, ThemeCss::textScale()));
  } catch (const Glib::Error& e) {
    Logger::warning("textfield", "field style rejected: {}", e.what().raw());
  }
}

bool BorderlessTextField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool drawn = Gtk::Entry::on_draw(cr);
  drawEntryHint(*this, cr, options_.hintText, ZQColors::getColor("hintText"));
  return drawn;
}

void BorderlessTextField::onEdited() {
  if (options_.maxLength > 0 && static_cast<int>(get_buffer()->get_length()) >= options_.maxLength) {
    ToastUtil::waring(LanguageService::tr("maxLengthInputLimit", options_.maxLength));
  }
}

}  // namespace moravin
