/*
 * Puts a form page into a dialog and gives form controllers their screen side. The page gets its
 * closer from the opener before the dialog exists, while a page made without a closer falls back
 * on the navigator it sits in.
 */
#include "modules/login/pages/account_form_opener.h"

#include <memory>

#include "components/dialog/dialog_util.h"
#include "framework/ui/navigator.h"
#include "init/constants.h"
#include "modules/login/controllers/account_form_controller.h"
#include "modules/login/pages/forget_pwd_page.h"
#include "modules/login/pages/regist_page.h"

namespace moravin {
namespace {

template <class Page>
DialogHost::Id open() {
  // Shared because the page's closer is made before showCommonDialog returns the id. The closer
  // reads it when run; while it is still 0, closing does nothing.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* page = Gtk::make_managed<Page>([id] {
    if (*id != 0) DialogUtil::close(*id);
  });
  DialogCommonOptions options;
  options.width = AccountFormOpener::kWidth * scaleFactor;
  options.height = AccountFormOpener::kHeight * scaleFactor;
  options.backCloses = true;  // as the form's close cross
  *id = DialogUtil::showCommonDialog(Rgba::fromArgb(AccountFormOpener::kBarrierArgb), page, options);
  return *id;
}

}  // namespace

DialogHost::Id AccountFormOpener::openRegist() { return open<RegistPage>(); }

DialogHost::Id AccountFormOpener::openForgetPwd() { return open<ForgetPwdPage>(); }

void AccountFormOpener::attachUi(AccountFormController& controller, std::function<void()> close) {
  AccountFormController::Ui ui;
  ui.showLoading = [] { DialogUtil::showLoading(std::nullopt, false); };
  ui.dismissLoading = [] { DialogUtil::dismissLoading(); };
  ui.close = std::move(close);
  controller.setUi(std::move(ui));
}

std::function<void()> AccountFormOpener::closerFor(Gtk::Widget& page, std::function<void()> close) {
  if (close) return close;
  // The parents are walked when the closer runs, since a page under construction has no parent
  // yet. `page` is held by reference and must outlive the closer; without a Navigator above it,
  // nothing happens.
  return [&page] {
    for (Gtk::Widget* w = page.get_parent(); w != nullptr; w = w->get_parent()) {
      if (auto* navigator = dynamic_cast<Navigator*>(w)) {
        navigator->back();
        return;
      }
    }
  };
}

}  // namespace moravin
