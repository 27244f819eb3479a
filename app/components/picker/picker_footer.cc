#include "components/picker/picker_footer.h"

#include "components/button/border_button.h"
#include "components/button/gradient_button.h"
#include "components/common/widget_place_log.h"
#include "res/language/language_service.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {

void place(Gtk::Button& b, const PickerFooter::Options& o) {
  b.set_valign(Gtk::ALIGN_CENTER);
  if (o.margin > 0) {
    b.set_margin_start(o.margin);
    b.set_margin_end(o.margin);
    b.set_margin_top(o.margin * 3 / 5);
    b.set_margin_bottom(o.margin * 3 / 5);
  }
}

}  // namespace

PickerFooter::PickerFooter(std::function<void()> onCancel, std::function<void()> onConfirm, Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  BorderButton::Options cancel;
  cancel.text = LanguageService::tr("cancel");
  cancel.textStyle = ZQTextStyles::textMain14();
  cancel.width = options.buttonWidth;
  cancel.height = options.buttonHeight;
  cancel.onTap = [onCancel = std::move(onCancel)] {
    if (onCancel) onCancel();
  };
  cancel_ = Gtk::make_managed<BorderButton>(std::move(cancel));
  GradientButton::Options confirm;
  confirm.text = LanguageService::tr("confirm");
  confirm.width = options.buttonWidth;
  confirm.height = options.buttonHeight;
  confirm.shadow = true;
  confirm.onTap = [onConfirm = std::move(onConfirm)] {
    if (onConfirm) onConfirm();
  };
  confirm_ = Gtk::make_managed<GradientButton>(std::move(confirm));
  place(*cancel_, options);
  place(*confirm_, options);
  WidgetPlaceLog::follow(*cancel_, "picker cancel");
  WidgetPlaceLog::follow(*confirm_, "picker confirm");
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
