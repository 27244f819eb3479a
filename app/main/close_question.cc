#include "main/close_question.h"

#include <any>
#include <memory>

#include "components/dialog/dialog_util.h"
#include "main/open_editors.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {
bool gOpen = false;
}

bool CloseQuestion::isOpen() { return gOpen; }

void CloseQuestion::ask(std::function<void()> close) {
  if (gOpen) return;
  // The event editors are stored only once the quit is confirmed: Cancel leaves them as
  // they were, with no event made yet.
  const bool saved = OpenEditors::saveAllButEventEditors();
  gOpen = true;
  auto id = std::make_shared<DialogHost::Id>(0);
  DialogAlertOptions options;
  options.content = LanguageService::tr(saved ? "confirmCloseApp" : "confirmCloseUnsaved");
  options.destroysData = !saved;  // closing now loses the typed text
  *id = DialogUtil::showCupertinoAlertDialog(
      LanguageService::tr("cancel"), [id] { DialogUtil::close(*id); },
      LanguageService::tr(saved ? "confirm" : "closeWithoutSaving"),
      [id, saved, close = std::move(close)] {
        DialogUtil::close(*id);
        // Stored once more for what changed since: a failure now stops the quit (the editor
        // shows it), unless the user already chose to close without that text.
        if (!OpenEditors::saveAll() && saved) return;
        if (close) close();
      },
      LanguageService::tr("confirmClose"), options, [](std::any) { gOpen = false; });
  if (*id == 0) gOpen = false;
}

}  // namespace moravin
