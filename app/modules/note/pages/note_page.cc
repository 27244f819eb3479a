/*
 * Fills the notes tab: fillBody() hands the controller's notes to the grid, whose taps, long
 * presses and deletes come back as callbacks. A tap or the add button opens the editor unless
 * refused() stops it, and a delete waits for its confirmation. The controller belongs to the
 * registry, so the page keeps a mere reference.
 */
#include "modules/note/pages/note_page.h"

#include "modules/note/pages/note_editor_page.h"
#include "modules/note/views/note_grid.h"
#include "modules/notify/pages/event_tab_deps.h"
#include "services/calendar/calendar_config_service.h"

namespace moravin {

namespace {

// Registers the controller when none is found and returns the existing one otherwise, so the base
// class and controller_ share it.
NoteController& noteController() {
  if (auto* existing = Registry::instance().find<NoteController>()) return *existing;
  NoteController::Deps deps;
  deps.sharedMember = [] { return EventTabDeps::sharedMember(); };
  return Registry::instance().put(std::make_unique<NoteController>(std::move(deps)));
}

}  // namespace

NotePage::NotePage()
    : CardTabPage(noteController(), "note", "noNoteData", "loadingEmptyNote"), controller_(noteController()) {
  grid_ = Gtk::make_managed<NoteGrid>(NoteGrid::Actions{
      .onTap = [this](const std::shared_ptr<NoteTable>& note) { onNoteTap(note); },
      .onLongPress = [this] { onItemLongPress(); },
      .onDelete = [this](const std::shared_ptr<NoteTable>& note) { onDelete(note); },
  });
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(*grid_);
  setBody(scroller_);
  rebuild();
}

bool NotePage::fillBody(int columns) {
  // Without a config the cards' text size is 14.
  auto* config = CalendarConfigService::maybe();
  grid_->setNotes(controller_.notes(), columns, config != nullptr ? config->cellTextSize() : 14,
                  controller_.editMode());
  g_debug("notes tab shows %zu cards%s", controller_.notes().size(), controller_.editMode() ? " in edit mode" : "");
  return controller_.notes().empty();
}

void NotePage::logSettled() const {
  grid_->logFirstCard();
  g_debug("notes tab settled with %zu cards%s", controller_.notes().size(),
          controller_.editMode() ? " in edit mode" : "");
}

void NotePage::onNoteTap(const std::shared_ptr<NoteTable>& note) {
  if (controller_.editMode() || !note) return;
  if (refused()) return;
  NoteEditorPage::show(note->nt_unique_id.value_or(""));
}

void NotePage::onAdd() {
  if (refused()) return;
  NoteEditorPage::show("");
}

void NotePage::onDelete(const std::shared_ptr<NoteTable>& note) {
  // Holds the note by shared_ptr, so it survives a reload of the list while the question is open.
  confirmDelete([this, note] { controller_.deleteNote(note); });
}

}  // namespace moravin
