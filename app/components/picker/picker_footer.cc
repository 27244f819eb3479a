#include "components/picker/picker_footer.h"

#include <gtkmm/label.h>

#include "components/picker/picker_style.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {

Gtk::Button* footerButton(const std::string& text, const char* buttonClass, const char* textClass,
                          const PickerFooter::Options& o) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->get_style_context()->add_class(textClass);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  b->add(*l);
  b->get_style_context()->add_class(buttonClass);
  b->set_size_request(o.buttonWidth, o.buttonHeight);
  b->set_valign(Gtk::ALIGN_CENTER);
  b->set_can_focus(true);
  if (o.margin > 0) {
    b->set_margin_start(o.margin);
    b->set_margin_end(o.margin);
    b->set_margin_top(o.margin * 3 / 5);
    b->set_margin_bottom(o.margin * 3 / 5);
  }
  return b;
}

}  // namespace

PickerFooter::PickerFooter(std::function<void()> onCancel, std::function<void()> onConfirm, Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  PickerStyle::ensureInstalled();
  cancel_ = footerButton(LanguageService::tr("cancel"), "moravin-border-button", "textMain14", options);
  confirm_ = footerButton(LanguageService::tr("confirm"), "moravin-gradient-button", "moravin-confirm-text", options);
  cancel_->signal_clicked().connect([onCancel = std::move(onCancel)] {
    if (onCancel) onCancel();
  });
  confirm_->signal_clicked().connect([onConfirm = std::move(onConfirm)] {
    if (onConfirm) onConfirm();
  });
  if (options.evenlySpaced) {
    set_homogeneous(true);
    cancel_->set_halign(Gtk::ALIGN_CENTER);
    confirm_->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*cancel_, true, true);
    pack_start(*confirm_, true, true);
  } else {
    pack_start(*cancel_, false, false);
    pack_end(*confirm_, false, false);
  }
}

}  // namespace moravin
