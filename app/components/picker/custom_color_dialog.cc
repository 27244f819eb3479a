/*
 * Builds a colour picker card and sizes it to the window that hosts it. `show` picks the
 * arrangement, creates the view and gives it a close callback tied to the dialog's id. Inside the
 * view, each picker change goes into working_ and on to onWorking, and the confirm button later
 * reads working_ back. The picker sits in a scroller, so the title and buttons keep their place
 * when height is short.
 */
#include "components/picker/custom_color_dialog.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/dialog/dialog_util.h"
#include "components/picker/flyout_layer.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {


// The picker's own size in either arrangement (see ColorPicker).
int pickerWidthOf(double side, bool wide) { return static_cast<int>(wide ? side + 20 + 50 + 260 + 10 : side); }
// Stacked, a side of 300 gives 300 by 440; wide, the extra parts move beside it and give 640 by
// 300.
int pickerHeightOf(double side, bool wide) { return static_cast<int>(wide ? side : side + 50 + 10 + 60 + 20); }

}  // namespace

// working_ begins as `start`, so confirming without touching the picker reports the starting
// colour. onClose must hold a callable, since both buttons call it unchecked; onWorking and
// onConfirm may be empty.
CustomColorDialog::CustomColorDialog(const std::string& titleKey, Color start, double pickerWidth, bool wide,
                                     std::function<void(Color)> onWorking, std::function<void(Color)> onConfirm,
                                     std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), working_(start) {
  auto* title = Gtk::make_managed<Gtk::Label>(LanguageService::tr(titleKey));
  title->get_style_context()->add_class("textTitle16");
  title->set_margin_top(scaledPx(16));
  title->set_margin_bottom(scaledPx(6));
  pack_start(*title, false, false);

  ColorPicker::Options o;
  o.color = start;
  o.width = pickerWidth;
  o.wide = wide;
  o.onChanged = [this, onWorking](Color c) {
    working_ = c;
    if (onWorking) onWorking(c);
  };
  picker_ = Gtk::make_managed<ColorPicker>(std::move(o));
  picker_->set_margin_start(scaledPx(20));
  picker_->set_margin_end(scaledPx(20));
  picker_->set_margin_top(scaledPx(10));
  picker_->set_margin_bottom(scaledPx(20));
  picker_->set_halign(Gtk::ALIGN_CENTER);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // Passing on the picker's natural size keeps the scroller from collapsing to its small minimum;
  // bars appear only when the card gives it less than that.
  scroller->set_propagate_natural_height(true);
  scroller->set_propagate_natural_width(true);
  scroller->add(*picker_);
  pack_start(*scroller, true, true);

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  actions->set_margin_start(scaledPx(20));
  actions->set_margin_end(scaledPx(20));
  actions->set_margin_bottom(scaledPx(16));
  BorderButton::Options cancel;
  cancel.text = LanguageService::tr("cancel");
  cancel.textStyle = ZQTextStyles::textMain14();
  cancel.width = 80 * scaleFactor;
  cancel.height = 32 * scaleFactor;
  cancel.onTap = [onClose] { onClose(); };
  cancel_ = Gtk::make_managed<BorderButton>(std::move(cancel));
  GradientButton::Options confirm;
  confirm.text = LanguageService::tr("confirm");
  confirm.width = 80 * scaleFactor;
  confirm.height = 32 * scaleFactor;
  confirm.shadow = true;
  confirm.onTap = [this, onClose, onConfirm = std::move(onConfirm)] {
    // Copied before onClose runs, so nothing done while closing can alter the colour that is
    // reported.
    const Color chosen = working_;
    onClose();
    if (onConfirm) onConfirm(chosen);
  };
  confirm_ = Gtk::make_managed<GradientButton>(std::move(confirm));
  actions->pack_start(*cancel_, false, false);
  actions->pack_end(*confirm_, false, false);
  pack_start(*actions, false, false);
  // The title label has no field of its own, so the handler captures the pointer along with its
  // key.
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this, title, titleKey] {
    title->set_text(LanguageService::tr(titleKey));
    cancel_->label().setText(LanguageService::tr("cancel"));
    confirm_->label().setText(LanguageService::tr("confirm"));
  }));
}

DialogHost::Id CustomColorDialog::show(const std::string& titleKey, Color start, double pickerWidth,
                                       std::function<void(Color)> onWorking, std::function<void(Color)> onConfirm) {
  DialogHost* host = DialogHost::root();
  // Without a root host nothing is opened, and 0 stands for "no dialog".
  if (!host) return 0;
  const bool wide = ColorPicker::wideFor(host->width(), host->height());
  // The view needs its close callback before the dialog has an id. Both share this holder: it is 0
  // while the view is built, which makes closing do nothing, and gets the real id once the dialog
  // is shown.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* view = Gtk::make_managed<CustomColorDialog>(titleKey, start, pickerWidth, wide, std::move(onWorking),
                                                    std::move(onConfirm), [id] {
                                                      if (*id != 0) DialogHost::closeLater(*id);
                                                    });
  DialogUtil::CommonOptions options;
  options.barrierDismissible = true;
  // The 40 covers the picker's two side margins of 20.
  options.width = pickerWidthOf(pickerWidth, wide) + scaledPx(40);
  // Title and actions around the picker; a window too low for it scrolls the picker.
  const int wanted = pickerHeightOf(pickerWidth, wide) + scaledPx(30) + scaledPx(50) + scaledPx(48);
  // At scale 1 a stacked picker of side 300 wants 440 + 128 = 568. A host 500 high leaves room for
  // 440, so the card gets 440 and scrolls; a host 200 high would leave 140, and the floor of 200
  // applies. A host height of 0 counts as unknown and the wanted height is used.
  const int room = host->height() > 0 ? host->height() - scaledPx(60) : wanted;
  options.height = std::max(scaledPx(200), std::min(wanted, room));
  *id = DialogUtil::showCommonDialog(Rgba::fromArgb(DialogUtil::kBarrierArgb), view, options);
  return *id;
}

}  // namespace moravin
