/*
 * Builds a row of icon, entry and clear button and paints it from a style sheet generated for this
 * one field. An edit travels from the entry through the binding to the controller, then updates
 * the clear button and calls the owner. Focus and theme changes regenerate the sheet, while a
 * language switch only renews the texts. The widgets share one provider, so reloading it restyles
 * them together, including trailing parts added later by a derived class.
 */
#include "components/textfield/rounded_text_field.h"

#include "components/textfield/entry_hint.h"

#include <fmt/format.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/box_shadows.h"
#include "res/theme/theme_css.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {
// Above the application priority, so these rules win over sheets installed at that level.
constexpr unsigned kCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;
// Drops trailing zeros and writes a point whatever the locale, as CSS needs: 45.0 gives "45px",
// 22.5 gives "22.5px".
std::string px(double v) { return fmt::format("{:g}px", v); }
}  // namespace

RoundedTextField::RoundedTextField(std::shared_ptr<TextEditingController> controller,
                                   std::shared_ptr<FocusNode> focusNode, RoundedTextFieldLook look,
                                   std::function<void()> onChanged, bool enabled)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      look_(std::move(look)),
      onChanged_(std::move(onChanged)),
      enabled_(enabled),
      binding_(entry_, std::move(controller), std::move(focusNode), look_.limit) {
  get_style_context()->add_class("rounded-text-field");
  provider_ = Gtk::CssProvider::create();
  const double s = scaleFactor;
  set_size_request(-1, static_cast<int>(look_.height * s));
  if (!look_.leadingIcon.empty()) {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(look_.leadingIcon, Gtk::ICON_SIZE_MENU);
    icon->set_pixel_size(static_cast<int>(18 * s));
    icon->set_margin_start(static_cast<int>(10 * s));
    icon->set_margin_end(static_cast<int>(5 * s));
    icon->get_style_context()->add_class("field-icon");
    pack_start(*icon, false, false);
  }
  entry_.set_has_frame(false);
  entry_.set_hexpand(true);
  showHint();
  entry_.set_sensitive(enabled_);
  entry_.set_margin_start(static_cast<int>(look_.textInset * s));
  pack_start(entry_, true, true);
  auto* x = Gtk::make_managed<Gtk::Image>();
  x->set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
  x->set_pixel_size(static_cast<int>(look_.clearIconSize * s));
  x->show();  // the button hides itself, never its icon
  clear_.add(*x);
  clear_.set_can_focus(false);
  // A show_all() on the page must not reveal the button over an empty text; update() alone
  // decides.
  clear_.set_no_show_all(true);
  pack_start(clear_, false, false);
  for (auto* child : get_children()) styleChild(*child);
  get_style_context()->add_provider(provider_, kCssPriority);
  // Connected to run after the entry's own drawing, so the hint lands on top. Style and scale are
  // read at each draw and need no refresh of their own.
  entry_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const TextStyle hint = look_.search ? ZQTextStyles::textHint14() : ZQTextStyles::textNormalMid_Weak14();
        drawEntryHint(entry_, cr, hint_, hint.color, hint.fontSize * ThemeCss::textScale());
        return false;
      },
      true);
  binding_.signalEdited().connect([this] {
    update();
    if (onChanged_) onChanged_();
  });
  // The focus node and the services can outlive this field, so these connections are kept in
  // lifetime_.
  lifetime_.add(binding_.focusNode().signalFocusChanged().connect([this](bool) { restyle(); }));
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { restyle(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] {
    showHint();
    retranslate();
  }));
  // The binding loaded the initial text before signalEdited was connected, so the button's first
  // state has to be set here, without calling onChanged_.
  update();
  restyle();
}

void RoundedTextField::showHint() {
  hint_ = look_.hintKey.empty() ? look_.hintText : LanguageService::tr(look_.hintKey);
  // The hint is painted by hand, so GTK does not know that it changed.
  entry_.queue_draw();
}

// A provider added to a style context acts on that widget alone, not on its children, hence the
// recursion.
void RoundedTextField::styleChild(Gtk::Widget& widget) {
  widget.get_style_context()->add_provider(provider_, kCssPriority);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (auto* child : container->get_children()) styleChild(*child);
  }
}

void RoundedTextField::addTrailing(Gtk::Widget& widget) {
  pack_start(widget, false, false);
  styleChild(widget);
}

void RoundedTextField::clearText() {
  binding_.controller().clear();  // the edit signal calls onChanged
  update();
}

void RoundedTextField::update() {
  // Never in a disabled field (the account deletion screen shows the address this way).
  clear_.set_visible(look_.clearButton && enabled_ && !binding_.controller().empty());
}

void RoundedTextField::restyle() {
  const double s = scaleFactor;
  const bool focused = binding_.focusNode().hasFocus();
  InputBorder border;
  // Disabled comes first: it overrides both the focus and the caller's own borders.
  if (!enabled_) {
    border = BorderStyles::outlineInputGray();
  } else if (focused) {
    border = look_.focusedBorder.value_or(look_.search ? BorderStyles::searchInputPrimary()
                                                       : BorderStyles::outlineInputPrimary());
  } else {
    border = look_.enabledBorder.value_or(look_.search ? BorderStyles::searchInputGray()
                                                       : BorderStyles::outlineInputFill());
  }
  const Color fill = look_.filled ? look_.fillColor.value_or(ZQColors::getColor("textFill")) : Color(0);
  std::string shadow = "none";
  if (look_.shadow) {
    // Only the first shadow of the list is used, written as x offset, y offset, blur and colour.
    const auto list = BoxShadows::getNormalShadow(ZQColors::getColor("textFieldShadow"), 0, 3 * s, 5 * s);
    shadow = fmt::format("0 {} {} {}", px(list[0].offsetY), px(list[0].blurRadius), list[0].color.toCss());
  }
  const double fontSize = 15 * ThemeCss::textScale();
  // The bare "entry" selector stays within this field because the provider is attached only to its
  // widgets. A radius too large for the box is reduced: 60 on a box 45 high ends up as 22.5, a
  // half circle.
  const std::string css = fmt::format(
      "box.rounded-text-field {{ background-color: {}; border: {} solid {}; border-radius: {}; box-shadow: {}; }}\n"
      "entry {{ background: none; border: none; box-shadow: none; outline: none; min-height: 0;"
      " font-size: {}; color: {}; }}\n"
      "box.rounded-text-field image {{ color: {}; }}\n",
      fill.toCss(), px(border.sideWidth), border.sideColor.toCss(), px(look_.radius * s), shadow, px(fontSize),
      ZQColors::getColor("bodyText").toCss(), ZQColors::getColor(look_.clearIconColor).toCss());
  // Loading replaces the previous rules, so the sheet has to be complete each time.
  provider_->load_from_data(css);
}

}  // namespace moravin
