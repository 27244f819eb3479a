/*
 * Shows the signed-in account as cards of click rows and keeps them current with as little
 * rebuilding as possible. build() takes a snapshot of the texts into shown_ and creates the rows
 * from it; refresh() takes a new snapshot, compares the two and then patches single rows or builds
 * the whole page again. Titles, values, row specs and bars_ share one index order, so a row added
 * or moved in one of them must change in all. Actions that need a decision go through alerts
 * before they run.
 */
#include "modules/mine/pages/account_setting_page.h"

#include <gtkmm/clipboard.h>

#include <cmath>
#include <functional>
#include <optional>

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
    lifetime_.add(controller_->signalUpdate().connect([this] { refresh(); }));
    // When the controller closes, the page drops its subscriptions and then its pointer. The
    // avatar tap tests that pointer, so it does nothing from then on.
    lifetime_.add(controller_->signalClosed().connect([this] {
      lifetime_.clear();
      controller_ = nullptr;
    }));
  }
  rebuild();
}

// Values are filled by row index: 0 account, 1 login type, 2 user id, 5 nickname. The other rows
// keep an empty value, and with nobody signed in all eight are empty while the titles are still
// set.
AccountSettingPage::Texts AccountSettingPage::currentTexts() {
  const AuthService* auth = AuthService::maybe();
  const Account* account = auth != nullptr && auth->currentAccount() ? &*auth->currentAccount() : nullptr;
  const auto tr = [](const char* key) { return LanguageService::tr(key); };
  Texts t;
  t.titles = {tr("account"),      tr("loginType"),      tr("userId"),    tr("subAccountTitle"),
              tr("onlineDevices"), tr("modifyNickname"), tr("modifyPwd"), tr("bindLogoff")};
  if (account != nullptr) {
    t.values[0] = account->getAccountText();
    t.values[1] = account->getLoginTypeText();
    t.values[2] = account->uMid;
    t.values[5] = account->uNickname;
  }
  t.avatarTitle = tr("myAvatar");
  t.avatarUrl = AccountSettingController::currentAvatarUrl();
  t.cookie = AccountSettingController::currentCookie();
  t.logout = tr("logout");
  return t;
}

void AccountSettingPage::refresh() {
  const Texts now = currentTexts();
  // Before the first build avatar_ is null, which counts as a difference and leads to a full
  // build. A changed title does too, because only values and the avatar are patched in place.
  bool sameRows = avatar_ != nullptr && now.titles == shown_.titles && now.avatarTitle == shown_.avatarTitle &&
                  now.logout == shown_.logout;
  for (std::size_t i = 0; sameRows && i < kRows; ++i) {
    // An empty value has no label in its row: the row must be built again.
    sameRows = bars_[i] != nullptr && now.values[i].empty() == shown_.values[i].empty();
  }
  if (!sameRows) {
    rebuild();
    return;
  }
  for (std::size_t i = 0; i < kRows; ++i) {
    // The check above makes this label access valid: if two values differ but agree on being empty
    // or not, both are non-empty, so the row has a label. A nickname going from "Ann" to "Bea" is
    // set here, while one going from "" to "Bea" has already taken the rebuild path.
    if (now.values[i] != shown_.values[i]) bars_[i]->valueLabel()->setText(now.values[i]);
  }
  if (now.avatarUrl != shown_.avatarUrl || now.cookie != shown_.cookie) {
    // The old bar is kept aside because avatar_ is overwritten before replaceRow() needs both of
    // them. The cookie is compared as well as the address, since the bar is given both when it is
    // made.
    SettingAvatarClickBar* old = avatar_;
    avatar_ = makeAvatarBar(now);
    replaceRow(*old, *avatar_);
  }
  // Stored last, because the comparisons above need the previous snapshot.
  shown_ = now;
}

SettingAvatarClickBar* AccountSettingPage::makeAvatarBar(const Texts& texts) {
  SettingAvatarClickBar::Options avatar;
  avatar.title = texts.avatarTitle;
  avatar.imageUrl = texts.avatarUrl;
  avatar.cookie = texts.cookie;
  avatar.onTap = [this] {
    if (controller_) controller_->avatarSelect();
  };
  avatar.shape = SettingShape::top;
  auto* bar = Gtk::make_managed<SettingAvatarClickBar>(std::move(avatar));
  bar->set_name("avatar-row");
  return bar;
}

void AccountSettingPage::build() {
  // The rows are built from the stored snapshot rather than a temporary one, so the next refresh()
  // compares against exactly what is on screen.
  shown_ = currentTexts();
  const Texts& t = shown_;
  struct RowSpec {
    int flex;
    std::function<void()> tap;
    SettingShape shape;
    const char* name;
    std::optional<double> arrow;
  };
  // The account and its sign-in type are only shown: a row that opens nothing shows no
  // arrow, which would promise a page.
  constexpr double kNoArrow = 0;
  // The entries must stay in the order of Texts::titles. The avatar row is not among them, as it
  // is made separately and has no index. An arrow of nullopt leaves the size to the bar.
  const std::array<RowSpec, kRows> specs = {{
      {3, nullptr, SettingShape::top, "account-row", kNoArrow},
      {1, nullptr, SettingShape::square, "login-type-row", kNoArrow},
      {4, [this] { copyUid(); }, SettingShape::square, "user-id-row", std::nullopt},
      {1, [] { AccountDialogs::openSubAccount(); }, SettingShape::square, "sub-account-row", std::nullopt},
      {1, [] { AccountDialogs::openOnlineDevice(); }, SettingShape::bottom, "online-devices-row", std::nullopt},
      {1, [] { AccountDialogs::openModifyName(); }, SettingShape::square, "nickname-row", std::nullopt},
      {1, [this] { modifyPwd(); }, SettingShape::bottom, "password-row", std::nullopt},
      {1, [] { AccountDialogs::openAccountSecurity(); }, SettingShape::single, "security-row", std::nullopt},
  }};
  for (std::size_t i = 0; i < kRows; ++i) {
    SettingClickBar::Options o;
    o.title = t.titles[i];
    o.value = t.values[i];
    o.valueFlex = specs[i].flex;
    o.onTap = specs[i].tap;
    o.shape = specs[i].shape;
    o.arrowSize = specs[i].arrow;
    bars_[i] = Gtk::make_managed<SettingClickBar>(std::move(o));
    bars_[i]->set_name(specs[i].name);
  }
  avatar_ = makeAvatarBar(t);
  // The cards slice bars_ by index, and the shapes in the specs must fit these slices. The avatar
  // has the top shape and opens the second card, so the nickname row below it is square and the
  // password row closes the card.
  addCard({bars_[0], bars_[1], bars_[2], bars_[3], bars_[4]});
  addCard({avatar_, bars_[5], bars_[6]});
  addCard({bars_[7]});

  BorderButtonOptions logout;
  logout.text = t.logout;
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
  // The id is read once and captured by value, so confirming copies the same text the alert shows,
  // even if the account changes meanwhile.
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
  // Type 1 is the e-mail sign-in, the same number for which AccountSecurityPage::tapRow() opens
  // the e-mail binding.
  if (AccountSettingController::getUserBind(1)) {
    AccountDialogs::openModifyPwd();
    return;
  }
  // The password belongs to the e-mail sign-in: without one there is none to change.
  AccountDialogs::confirm(LanguageService::tr("tips"), LanguageService::tr("modifyPwdConditon"),
                          [] { AccountDialogs::openBindEmail(); }, "bind");
}

void AccountSettingPage::logout() {
  AccountDialogs::confirm(LanguageService::tr("logout"), LanguageService::tr("logout") + "?",
                          onController<AccountSettingController>([](AccountSettingController& c) { c.logout(); }));
}

}  // namespace moravin
