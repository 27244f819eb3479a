#include "main/open_editors.h"

#include "framework/registry.h"
#include "modules/editor/controllers/editor_controller.h"
#include "modules/editor/controllers/editor_controller2.h"
#include "modules/home/pages/editor_event_page.h"
#include "modules/note/controllers/note_editor_controller.h"
#include "services/auth/sign_out_route.h"
#include "utils/logger.h"

namespace moravin {

bool OpenEditors::saveAll() {
  // The event editors first: a line of the day card that became an event leaves the day's
  // text when its event is stored, and the day is stored after that.
  const bool events = EditorEventPage::saveOpenEditors();
  return saveAllButEventEditors() && events;
}

bool OpenEditors::saveAllButEventEditors() {
  bool saved = true;
  if (auto* day = Registry::instance().find<EditorController2>()) saved = day->saveData() && saved;
  if (auto* day = Registry::instance().find<EditorController>()) saved = day->saveData() && saved;
  saved = NoteEditorController::saveOpenEditor() && saved;
  return saved;
}

bool OpenEditors::saveAsTyped() {
  // As saveAll, but nobody is left to pick another moment for a reminder whose moment
  // passed: it is stored as it is rather than lost.
  const bool events = EditorEventPage::saveOpenEditors(/*keepPassed=*/true);
  return saveAllButEventEditors() && events;
}

void OpenEditors::saveAtExit() {
  if (!saveAsTyped()) {
    Logger::error("editor", "ending with an editor whose text could not be stored: the typed text is lost");
  }
}

void OpenEditors::installSignOutSaver() { SignOutRoute::setEditorSaver(&OpenEditors::saveAsTyped); }

}  // namespace moravin
