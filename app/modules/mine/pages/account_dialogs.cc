/*
 * Opens the account pages as cards and the account questions as alerts, returning the dialog's id
 * each time. The page openers all run through openCard() and differ in page type, barrier and
 * size. confirm() and input() share the id with their button callbacks, since it is known only
 * once the dialog is open. They close differently: confirm() closes before it acts, input() only
 * after its handler has accepted the text.
 */
#include "modules/mine/pages/account_dialogs.h"

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

#include <memory>

#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "modules/mine/pages/account_security_page.h"
#include "modules/mine/pages/bind_email_page.h"
#include "modules/mine/pages/logoff_email_page.h"
#include "modules/mine/pages/logoff_page.h"
#include "modules/mine/pages/modify_name_page.h"
#include "modules/mine/pages/modify_pwd_page.h"
#include "modules/mine/pages/online_device_page.h"
#include "modules/mine/pages/sub_account_page.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {

// Page needs a default constructor and setDialogId(). Width and height are unscaled: 380 by 220 at
// a scaleFactor of 1.5 opens as 570 by 330.
template <class Page>
DialogHost::Id openCard(unsigned barrier, double width, double height) {
  auto* page = Gtk::make_managed<Page>();
  DialogCommonOptions options;
  options.width = width * scaleFactor;
  options.height = height * scaleFactor;
  options.backCloses = true;  // as the page's close cross
  const DialogHost::Id id = DialogUtil::showCommonDialog(Rgba::fromArgb(barrier), page, options);
  // The page is built before its dialog exists, so the id can reach it only now.
  page->setDialogId(id);
  return id;
}

constexpr double kCommon = 380;

}  // namespace

DialogHost::Id AccountDialogs::openSubAccount() {
  return openCard<SubAccountPage>(kShadedBarrier, kCommon, kCommon);
}

DialogHost::Id AccountDialogs::openOnlineDevice() {
  return openCard<OnlineDevicePage>(kShadedBarrier, kCommon, kCommon);
}
DialogHost::Id AccountDialogs::openAccountSecurity() {
  return openCard<AccountSecurityPage>(kShadedBarrier, kCommon, kCommon);
}
// A barrier of 0 has no alpha, so what lies behind the card is not shaded.
DialogHost::Id AccountDialogs::openModifyName() { return openCard<ModifyNamePage>(0, kCommon, 220); }
DialogHost::Id AccountDialogs::openModifyPwd() { return openCard<ModifyPwdPage>(kShadedBarrier, kCommon, 360); }
DialogHost::Id AccountDialogs::openBindEmail() { return openCard<BindEmailPage>(0, kCommon, 360); }
DialogHost::Id AccountDialogs::openLogoff() { return openCard<LogoffPage>(kShadedBarrier, kCommon, kCommon); }
DialogHost::Id AccountDialogs::openLogoffEmail() {
  return openCard<LogoffEmailPage>(kShadedBarrier, kCommon, kCommon);
}

DialogHost::Id AccountDialogs::confirm(const std::string& title, const std::string& content,
                                       std::function<void()> onConfirm, const char* confirmKey, bool destroysData) {
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [id] { DialogUtil::close(*id); }, LanguageService::tr(confirmKey),
      [id, onConfirm = std::move(onConfirm)] {
        // The close comes first, so onConfirm can open a further dialog without this close
        // following it. An empty onConfirm just closes the question.
        DialogUtil::close(*id);
        if (onConfirm) onConfirm();
      },
      title, DialogAlertOptions{.content = content, .destroysData = destroysData});
  // The caller gets a copy of the number; the callbacks keep the shared one alive for as long as
  // they exist.
  return *id;
}

DialogHost::Id AccountDialogs::confirmLogoff(std::function<void()> onConfirm) {
  return confirm(LanguageService::tr("logoff"), LanguageService::tr("logoffConfirm"), std::move(onConfirm), "confirm",
                 /*destroysData=*/true);
}

DialogHost::Id AccountDialogs::input(const std::string& title, const std::string& text,
                                     std::function<bool(const std::string&)> onConfirm) {
  auto id = std::make_shared<DialogHost::Id>(0);
  *id = DialogUtil::showCupertinoInputDialog(
      LanguageService::tr("cancel"), [id] { DialogUtil::close(*id); }, LanguageService::tr("confirm"),
      [id, onConfirm = std::move(onConfirm)](const std::string& typed) {
        // False leaves the dialog open so the text can be corrected. The handler is called
        // untested, so it must not be empty.
        if (onConfirm(typed)) DialogUtil::close(*id);
      },
      LanguageService::tr("subAccountCreateHint"), text, title);
  return *id;
}

// The label is managed: the caller has to add it to a container, which then owns it.
Gtk::Widget* AccountDialogs::warningText(const char* key) {
  auto* label = Gtk::make_managed<Gtk::Label>(LanguageService::tr(key));
  label->set_line_wrap(true);
  label->set_xalign(0);
  label->set_max_width_chars(1);  // wraps at the width it is given instead of asking for one line
  label->set_hexpand(true);
  Pango::AttrList attrs;
  // Pango counts sizes in fractions of a point: 14 at a scaleFactor of 1 becomes 14 * 1024 =
  // 14336.
  auto size = Pango::Attribute::create_attr_size(static_cast<int>(14 * scaleFactor * PANGO_SCALE));
  attrs.insert(size);
  const Color red = ZQColors::getColor("toastError");
  // Pango colour channels have 16 bits; the factor 257 maps 0 to 0, 128 to 32896 and 255 to 65535,
  // the full range.
  auto colour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(red.red() * 257),
                                                         static_cast<guint16>(red.green() * 257),
                                                         static_cast<guint16>(red.blue() * 257));
  attrs.insert(colour);
  label->set_attributes(attrs);
  label->set_name("account-warning");
  return label;
}

}  // namespace moravin
