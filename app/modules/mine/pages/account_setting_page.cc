#include "modules/mine/pages/account_setting_page.h"

#include <gtkmm/clipboard.h>

#include <cmath>

#include "components/button/border_button.h"
#include "components/dialog/dialog_util.h"
#include "components/setting/setting_click_bar.h"
#include "framework/registry.h"
#include "init/constants.h"
#include "modules/mine/controllers/account_setting_controller.h"
#include "modules/mine/pages/account_dialogs.h"
#include "modules/mine/views/account_dialog_frame.h"
#include "modules/mine/views/setting_avatar_click_bar.h"
#include "res/language/language_service.h"
#include "res/theme/zq_text_styles.h"
#include "services/auth/auth_service.h"
#include "utils/toast_util.h"

namespace moravin {

AccountSettingPage::AccountSettingPage() {
  set_name("account-setting-page");
  controller_ = Registry::instance().find<AccountSettingController>();
  if (controller_) {
    AccountPageController::Ui ui;
    ui.showLoading = [] { DialogUtil::showLoading(std::nullopt, false); };
    ui.dismissLoading = [] { DialogUtil::dismissLoading(); };
    ui.toLogin = [] { AccountDialogFrame::toLogin(); };
    controller_->setUi(ui);
    lifetime_.add(controller_->signalUpdate().connect([this] { rebuild(); }));
    lifetime_.add(controller_->signalClosed().connect([this] {
      lifetime_.clear();
      controller_ = nullptr;
    }));
  }
  rebuild();
}

void AccountSettingPage::build() {
  avatar_ = nullptr;
  const AuthService* auth = AuthService::maybe();
  const Account* account = auth != nullptr && auth->currentAccount() ? &*auth->currentAccount() : nullptr;
  const auto tr = [](const char* key) { return LanguageService::tr(key); };
  auto row = [](std::string title, std::string value, int flex, std::function<void()> tap, SettingShape shape,
                const char* name, std::optional<double> arrow = std::nullopt) {
    SettingClickBar::Options o;
    o.title = std::move(title);
    o.value = std::move(value);
    o.valueFlex = flex;
    o.onTap = std::move(tap);
    o.shape = shape;
    o.arrowSize = arrow;
    auto* bar = Gtk::make_managed<SettingClickBar>(std::move(o));
    bar->set_name(name);
    return bar;
  };
  const double smallArrow = 5 * scaleFactor;
  addCard({
      row(tr("account"), account ? account->getAccountText() : "", 3, nullptr, SettingShape::top, "account-row",
          smallArrow),
      row(tr("loginType"), account ? account->getLoginTypeText() : "", 1, nullptr, SettingShape::square,
          "login-type-row", smallArrow),
      row(tr("userId"), account ? account->uMid : "", 4, [this] { copyUid(); }, SettingShape::square, "user-id-row"),
      row(tr("subAccountTitle"), "", 1, [] { AccountDialogs::openSubAccount(); }, SettingShape::square,
          "sub-account-row"),
      row(tr("onlineDevices"), "", 1, [] { AccountDialogs::openOnlineDevice(); }, SettingShape::bottom,
          "online-devices-row"),
  });
  SettingAvatarClickBar::Options avatar;
  avatar.title = tr("myAvatar");
  avatar.imageUrl = AccountSettingController::currentAvatarUrl();
  avatar.cookie = AccountSettingController::currentCookie();
  avatar.onTap = [this] {
    if (controller_) controller_->avatarSelect();
  };
  avatar.shape = SettingShape::top;
  avatar_ = Gtk::make_managed<SettingAvatarClickBar>(std::move(avatar));
  avatar_->set_name("avatar-row");
  addCard({
      avatar_,
      row(tr("modifyNickname"), account ? account->uNickname : "", 1, [] { AccountDialogs::openModifyName(); },
          SettingShape::square, "nickname-row"),
      row(tr("modifyPwd"), "", 1, [this] { modifyPwd(); }, SettingShape::bottom, "password-row"),
  });
  addCard({row(tr("bindLogoff"), "", 1, [] { AccountDialogs::openAccountSecurity(); }, SettingShape::single,
               "security-row")});

  BorderButtonOptions logout;
  logout.text = tr("logout");
  logout.textStyle = ZQTextStyles::textNormalMid_Powerful14();
  logout.width = 200 * scaleFactor;
  logout.height = 40 * scaleFactor;
  logout.onTap = [this] { this->logout(); };
  auto* button = Gtk::make_managed<BorderButton>(logout);
  button->set_name("logout-button");
  button->set_halign(Gtk::ALIGN_CENTER);
  button->set_margin_top(static_cast<int>(std::lround(10 * scaleFactor)));
  addCard({button});
}

void AccountSettingPage::copyUid() {
  const std::string uid = AccountSettingController::userId();
  AccountDialogs::confirm(
      LanguageService::tr("userId"), uid,
      [uid] {
        Gtk::Clipboard::get()->set_text(uid);
        ToastUtil::success(LanguageService::tr("copySuccess"));
      },
      "copy");
}

void AccountSettingPage::modifyPwd() {
  if (AccountSettingController::getUserBind(1)) {
    AccountDialogs::openModifyPwd();
    return;
  }
  // The password belongs to the e-mail sign-in: without one there is none to change.
  AccountDialogs::confirm(LanguageService::tr("tips"), LanguageService::tr("modifyPwdConditon"),
                          [] { AccountDialogs::openBindEmail(); }, "bind");
}

void AccountSettingPage::logout() {
  AccountDialogs::confirm(LanguageService::tr("logout"), LanguageService::tr("logout") + "?", [this] {
    if (controller_) controller_->logout();
  });
}

}  // namespace moravin
