/*
 * Provides the fixed shell of an account dialog and refills it on demand. The constructor lays out
 * the bar and body once; rebuild() then empties the slots, sets the title and lets the derived
 * class fill the rest through build(). Closing goes by the dialog id when one was set, and
 * pageUi() packs closing, loading and the way to login into callbacks for a controller.
 */
#include "modules/mine/views/account_dialog_frame.h"

#include <cmath>

#include "components/button/fitted_label.h"
#include "components/button/zq_back_button.h"
#include "components/common/widget_place_log.h"
#include "components/common/zq_window_caption.h"
#include "components/dialog/dialog_util.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_text_styles.h"
#include "services/auth/sign_out_route.h"

namespace moravin {

// Leaves the first rebuild() to the derived class: title() and build() are pure virtual and cannot
// be reached from this constructor.
AccountDialogFrame::AccountDialogFrame(double titleBarHeight) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("account-dialog");
  bar_.set_size_request(-1, scaledPx(titleBarHeight));
  leading_.set_size_request(scaledPx(36), -1);
  bar_.pack_start(leading_, false, false);
  auto* drag = Gtk::make_managed<DragToMoveArea>();
  drag->add(titleSlot_);
  bar_.pack_start(*drag, true, true);
  auto* close = Gtk::make_managed<ZQBackButton>([this] { closeDialog(); });
  close->showCloseIcon();
  close->set_name("account-dialog-close");
  WidgetPlaceLog::follow(*close, "account dialog close");
  bar_.pack_end(*close, false, false);
  pack_start(bar_, false, false);
  body_.set_margin_start(scaledPx(15));
  body_.set_margin_end(scaledPx(15));
  body_.set_margin_bottom(scaledPx(15));
  pack_start(body_, true, true);
}

// The callbacks from pageUi() share this flag, so they can still read it once the frame is gone.
AccountDialogFrame::~AccountDialogFrame() { *alive_ = false; }

void AccountDialogFrame::followSwitches() {
  lifetime_.add(ThemeService::getInstance().signalRebuild().connect([this] { rebuild(); }));
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { rebuild(); }));
}

void AccountDialogFrame::rebuild() {
  // Removes the contents but keeps the boxes, which are members and stay in place for the frame's
  // whole life. get_children() returns its own list, so removing does not disturb the loop.
  for (Gtk::Widget* child : titleSlot_.get_children()) titleSlot_.remove(*child);
  for (Gtk::Widget* child : leading_.get_children()) leading_.remove(*child);
  for (Gtk::Widget* child : body_.get_children()) body_.remove(*child);
  auto* label = Gtk::make_managed<FittedLabel>(title(), ZQTextStyles::textTitle16(), /*centred=*/true);
  label->set_name("account-dialog-title");
  titleSlot_.pack_start(*label, true, true);
  build();
  show_all();
}

void AccountDialogFrame::closeDialog() {
  // Opened by a caller that keeps the id to itself (the home window): the card is the
  // top dialog while its own cross or action is used.
  if (dialogId_ != 0) {
    DialogUtil::close(dialogId_);
  } else {
    DialogUtil::closeTop();
  }
}

void AccountDialogFrame::toLogin() { SignOutRoute::toLogin(); }

AccountPageController::Ui AccountDialogFrame::pageUi() {
  AccountPageController::Ui ui;
  ui.showLoading = [] { DialogUtil::showLoading(std::nullopt, false); };
  ui.dismissLoading = [] { DialogUtil::dismissLoading(); };
  // The flag is captured as a shared copy and tested before `this` is used. A controller that
  // finishes late, after the user has closed the card, then does nothing.
  ui.close = [this, alive = alive_] {
    if (*alive) closeDialog();
  };
  ui.toLogin = [] { toLogin(); };
  return ui;
}

}  // namespace moravin
