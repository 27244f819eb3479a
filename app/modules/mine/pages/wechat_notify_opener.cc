/*
 * Builds the reminder page, wires its close callback to the dialog that will hold it, and shows it
 * as a card.
 */
#include "modules/mine/pages/wechat_notify_opener.h"

#include <memory>

#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "modules/mine/pages/wechat_notify_page.h"

namespace moravin {
namespace {

class WechatEditorDialogs final : public EditorDialogs {
 public:
  void showWechatNotifyPage() override { WechatNotifyOpener::open(); }
};

}  // namespace

DialogHost::Id WechatNotifyOpener::open() {
  // The close callback exists before the dialog has an id, so both share this cell. It holds 0,
  // which closes nothing, until showCommonDialog returns.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto shot = std::make_shared<ShotController>();
  WechatNotifyPage::Options options;
  options.close = [id] {
    if (*id != 0) DialogUtil::close(*id);
  };
  auto* page = Gtk::make_managed<WechatNotifyPage>(*shot, options);
  DialogCommonOptions card;
  card.width = Constants::commonDialogWidth();
  card.height = kHeight * scaleFactor;
  card.backCloses = true;  // as its close cross
  // The controller goes with the card.
  *id = DialogUtil::showCommonDialog(Rgba::fromArgb(kBarrierArgb), page, card, [shot](const std::any&) {});
  return *id;
}

EditorDialogs& WechatNotifyOpener::editorDialogs() {
  // One object serves every caller, so the returned reference stays valid after the call.
  static WechatEditorDialogs dialogs;
  return dialogs;
}

}  // namespace moravin
