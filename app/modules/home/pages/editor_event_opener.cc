/*
 * Turns an event kind into an editor page and shows it as a card or a sheet, unless the current
 * sub-account is read-only. The page has to exist before the dialog that holds it, so its close
 * callback finds the dialog's id through a shared slot that is filled last.
 */
#include "modules/home/pages/editor_event_opener.h"

#include <memory>

#include <glib.h>

#include "components/dialog/bottom_sheet.h"
#include "components/dialog/dialog_util.h"
#include "init/constants.h"
#include "modules/home/pages/editor_countdown_page.h"
#include "modules/home/pages/editor_event_page.h"
#include "modules/home/pages/editor_notify_page.h"
#include "res/language/language_service.h"
#include "services/auth/sub_account_service.h"
#include "utils/toast_util.h"

namespace moravin {

DialogHost::Id EditorEventOpener::open(EEventType kind, EditorEventParams params, EditorPresentation how) {
  // With no sub-account service registered nothing is refused and the editor opens.
  if (SubAccountService* subs = Registry::instance().find<SubAccountService>(); subs && subs->isCurrentSubReadonly()) {
    ToastUtil::waring(LanguageService::tr("subAccountReadonly"));
    return 0;
  }
  // Shared rather than copied, because a copy taken now would stay 0 after the dialog opens. While
  // the slot holds 0, close does nothing.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto close = [id] {
    if (*id != 0) DialogUtil::close(*id);
  };
  // For scripts that check which editor a click opened (debug level only).
  g_debug("event editor of kind %d for %s on %s", static_cast<int>(kind), params.uniqueId.c_str(), params.date.c_str());
  EditorEventController::Deps deps;
  EditorEventPage* page = nullptr;
  switch (kind) {
    case EEventType::reminder:
      page = Gtk::make_managed<EditorNotifyPage>(std::move(params), close, deps);
      break;
    case EEventType::countdown:
      page = Gtk::make_managed<EditorCountdownPage>(std::move(params), close, deps);
      break;
    // Shares its branch with default, so a kind without an editor of its own gets the plain event
    // page.
    case EEventType::normal:
    default:
      page = Gtk::make_managed<EditorEventPage>(std::move(params), close, deps);
      break;
  }
  const double width = kCardWidth * scaleFactor;
  const double height = kCardHeight * scaleFactor;
  if (how == EditorPresentation::bottomSheet) {
    BottomSheet::Options options;
    options.barrier = Rgba::fromArgb(kSheetBarrierArgb);
    // Only the height is used for a sheet, cut to whole pixels: a scaleFactor of 1.33 gives 771.4,
    // hence 771.
    options.height = static_cast<int>(height);
    options.dismissible = false;
    options.backCloses = true;  // as in the card
    *id = BottomSheet::open(page, options, nullptr, nullptr, "sheet");
  } else {
    DialogCommonOptions options;
    options.width = width;
    options.height = height;
    // Escape leaves as the header's close cross does; a click outside still leaves it open.
    options.backCloses = true;
    *id = DialogUtil::showCommonDialog(Rgba::fromArgb(kCardBarrierArgb), page, options);
  }
  return *id;
}

}  // namespace moravin
