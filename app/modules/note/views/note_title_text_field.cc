/*
 * Styles the note's title entry and paints its hint. The constructor ties the entry to the
 * caller's text and focus through the binding and adds one CSS provider, which setStyle() refills
 * with the note's font and colours. on_draw() paints the hint at the size setStyle() stored last.
 */
#include "modules/note/views/note_title_text_field.h"

#include <fmt/format.h>
#include <gtkmm/stylecontext.h>

#include "components/textfield/entry_hint.h"
#include "components/textfield/unfocused_selection.h"
#include "res/language/language_service.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_colors.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// Above the theme's generic entry rule.
constexpr unsigned kFieldCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

}  // namespace

NoteTitleTextField::NoteTitleTextField(std::shared_ptr<TextEditingController> controller,
                                       std::shared_ptr<FocusNode> focusNode, int maxLength)
    : binding_(*this, std::move(controller), std::move(focusNode), InputLimit{maxLength}) {
  // The rules loaded by setStyle() select the entry by this name.
  set_name("note-title");
  set_has_frame(false);
  set_hexpand(true);
  set_alignment(0.5f);
  css_ = Gtk::CssProvider::create();
  get_style_context()->add_provider(css_, kFieldCssPriority);
}

void NoteTitleTextField::setStyle(const TextStyle& style) {
  // Kept because the hint is drawn by hand, outside the CSS: size 20 at text scale 1.2 gives 24
  // for both.
  hintSize_ = style.fontSize * ThemeCss::textScale();
  try {
    // Loading replaces what the provider held, so repeated calls pile up no rules. The doubled
    // braces are fmt's escape for a literal one.
    css_->load_from_data(fmt::format(
        "#note-title {{ background: none; border: none; box-shadow: none; outline: none; padding: 0; min-height: 0;"
        " color: {}; font-family: \"{}\"; font-size: {:g}px; font-weight: {}; caret-color: {}; }}\n",
        style.color.toCss(), style.fontFamily, hintSize_, style.fontWeight, ZQColors::getColor("primary").toCss()) +
        unfocusedSelectionCss("#note-title"));
  } catch (const Glib::Error& e) {
    Logger::warning("note-editor", "title style rejected: {}", e.what().raw());
  }
}

bool NoteTitleTextField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool drawn = Gtk::Entry::on_draw(cr);
  drawEntryHint(*this, cr, LanguageService::tr("noteTitleHint"), ZQColors::getColor("hintText"), hintSize_);
  return drawn;
}

}  // namespace moravin
