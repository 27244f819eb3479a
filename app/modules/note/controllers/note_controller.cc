/*
 * Holds a copy of the note list and replaces it whole when the note service signals a change.
 * Deleting goes through the service and leaves notes_ alone, so the card disappears with the
 * delayed reload and not with the call itself.
 */
#include "modules/note/controllers/note_controller.h"

#include "modules/editor/controllers/editor_save.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/sync/sync_service.h"

namespace moravin {

NoteController::NoteController(Deps deps) : CardTabController(kColumnWidth), deps_(std::move(deps)) {}

CalendarNoteService& NoteController::service() const {
  return deps_.notes != nullptr ? *deps_.notes : CalendarNoteService::to();
}

void NoteController::onInit() {
  load();
  listenTint();
  // Each notification schedules its own reload; a reload reads the service as it is then.
  lifetime().add(service().signalUpdate().connect([this] {
    lifetime().timeout(kReloadDelayMs, [this] {
      load();
      update();
    });
  }));
  if (auto* config = CalendarConfigService::maybe()) {
    lifetime().add(config->signalUpdate().connect([this] { update(); }));
  }
}

void NoteController::load() {
  // With no sharedMember callback the account counts as unshared and the list is not narrowed.
  const bool onlySubAccount = deps_.sharedMember && deps_.sharedMember();
  notes_ = service().getAllNotes({.onlySubAccount = onlySubAccount, .sort = true});
}

void NoteController::deleteNote(const std::shared_ptr<NoteTable>& note) {
  if (!note) return;
  if (!service().deleteNote(note)) {
    EditorSave::showSaveFailed();
    return;
  }
  // Reached only after the deletion was written, so a failed write asks for no sync.
  if (auto* sync = SyncService::maybe()) sync->needSync(ESyncType::note, true);
}

}  // namespace moravin
