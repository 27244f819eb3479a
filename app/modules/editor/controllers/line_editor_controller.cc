/*
 * Answers what the editors ask of the account and settings services, looking each up at every
 * call; without the service, text counts as editable and sorting takes the caller's default.
 */
#include "modules/editor/controllers/line_editor_controller.h"

#include "res/language/language_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "utils/audio_util/audio_util.h"
#include "utils/toast_util.h"

namespace moravin {

bool LineEditorController::readonly() const {
  auto* subs = SubAccountService::maybe();
  return subs != nullptr && subs->isCurrentSubReadonly();
}

void LineEditorController::warnReadonly() const { ToastUtil::waring(LanguageService::tr("subAccountReadonly")); }

bool LineEditorController::refuseReadonly() const {
  if (!readonly()) return false;
  warnReadonly();
  return true;
}

// Three hooks capture this controller or its default by value and read the state when called, so a
// changed sort setting counts from the next toggle.
LineEngine::Hooks LineEditorController::engineHooks(bool sortWhenUnset) {
  return LineEngine::Hooks{
      .isReadonly = [this] { return readonly(); },
      .warnReadonly = [this] { warnReadonly(); },
      .playComplete = [] { AudioUtil::playTone(); },
      .completeSort = [sortWhenUnset] { return completeSort(sortWhenUnset); },
  };
}

bool LineEditorController::completeSort(bool sortWhenUnset) {
  auto* config = CalendarConfigService::maybe();
  return config != nullptr ? config->cellCompleteSort() : sortWhenUnset;
}

void LineEditorController::followSettings() {
  // Without the settings service nothing is connected, and no later try is made. The lifetime
  // holds the connection, so onClose() ends it before `this` goes stale.
  if (auto* config = CalendarConfigService::maybe()) {
    lifetime().add(config->signalUpdate().connect([this] { onSettingsChanged(); }));
  }
}

}  // namespace moravin
