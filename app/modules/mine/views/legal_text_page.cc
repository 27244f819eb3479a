/*
 * Draws a long text page from a list of items, each with a text key, a style and the gap below it.
 * The constructor stores the function that makes the list and connects the theme and language
 * signals; rebuild() calls that function and creates one wrapped label per item. The close cross
 * runs the given action or, without one, goes back on the navigator around the page.
 */
#include "modules/mine/views/legal_text_page.h"

#include <gtkmm/scrolledwindow.h>
#include <pangomm/attrlist.h>

#include <cmath>

#include "components/button/zq_back_button.h"
#include "components/common/zq_window_caption.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"

namespace moravin {
namespace {


constexpr double kLineHeight = 1.5;

}  // namespace

// Nothing is drawn yet; the derived class calls rebuild() once its own setup is done.
LegalTextPage::LegalTextPage(std::string titleKey, std::function<std::vector<Item>()> items,
                             std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      titleKey_(std::move(titleKey)),
      makeItems_(std::move(items)),
      close_action_(std::move(close)) {
  get_style_context()->add_class("legal-text-page");
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
}

void LegalTextPage::rebuild() {
  disposer_.disposeChildren();
  // The old labels have just been disposed, so their pointers must go too. The list is refilled in
  // item order, which keeps labels_ and items_ matched by index.
  labels_.clear();
  items_ = makeItems_();

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  bar->set_size_request(-1, scaledPx(56));
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr(titleKey_));
  title->get_style_context()->add_class("textTitle16");
  title->set_margin_start(scaledPx(56));  // as far in as the cross is wide: the title sits in the middle
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  drag->add(*title);
  bar->pack_start(*drag, true, true);
  auto* close = Gtk::make_managed<ZQBackButton>(
      [this] {
        if (close_action_) {
          close_action_();
          return;
        }
        // The search runs at the click because the page has no parent yet when it is first built.
        // It stops at the nearest Navigator, and without one the click does nothing.
        for (Gtk::Widget* w = get_parent(); w != nullptr; w = w->get_parent()) {
          if (auto* navigator = dynamic_cast<Navigator*>(w)) {
            navigator->back();
            return;
          }
        }
      });
  close->showCloseIcon();
  close->set_name("legal-close");
  close->set_margin_end(scaledPx(10));
  close_ = close;
  bar->pack_end(*close, false, false);
  pack_start(*bar, false, false);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(scaledPx(24));
  column->set_margin_end(scaledPx(24));
  column->set_margin_top(scaledPx(5));
  column->set_margin_bottom(scaledPx(50));
  Pango::AttrList attrs;
  // The false hands the new attribute over without a copy, so the wrapper frees it. The list is
  // built once and used for every label.
  auto lineHeight = Pango::Attribute(pango_attr_line_height_new(kLineHeight), false);
  attrs.insert(lineHeight);
  for (const Item& item : items_) {
    auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(item.key));
    label->get_style_context()->add_class(item.style == Style::heading ? "textAgreementSubTitle14"
                                                                      : "textAgreementSubContent13");
    label->set_attributes(attrs);
    label->set_line_wrap(true);
    // Breaks between words where possible and inside a word that is too long for the line, which
    // the column needs as it cannot scroll sideways.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_xalign(0);
    label->set_halign(Gtk::ALIGN_FILL);
    label->set_selectable(false);
    label->set_margin_bottom(scaledPx(item.gapAfter));
    column->pack_start(*label, false, false);
    labels_.push_back(label);
  }
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_margin_top(scaledPx(8));
  scroll->add(*column);
  pack_start(*scroll, true, true);
  show_all();
}

}  // namespace moravin
