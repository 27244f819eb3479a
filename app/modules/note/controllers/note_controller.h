// The notes tab: the active notes newest first (only the current sub-account's for
// members of a shared account), the edit mode, the deletion of a note, and the number of
// card columns for the window width. A note-service notification reloads the list 300 ms
// later; a settings change rebuilds the cards at once. Created with the tab and kept for
// as long as the main window lives. No GTK; UI thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/registry.h"
#include "modules/notify/controllers/card_tab_controller.h"
#include "services/calendar/usermodel/note_table.h"

namespace moravin {

class CalendarNoteService;

class NoteController final : public CardTabController, public Registered<NoteController> {
 public:
  static constexpr double kColumnWidth = 200;  // times scaleFactor
  static constexpr unsigned kReloadDelayMs = 300;

  struct Deps {
    CalendarNoteService* notes = nullptr;  // nullptr: the registered one
    // Whether the stored account is a member of a shared account ("share", "sub_share").
    std::function<bool()> sharedMember;
  };

  explicit NoteController(Deps deps);

  [[nodiscard]] const std::vector<std::shared_ptr<NoteTable>>& notes() const { return notes_; }
  // Soft-deletes the note and asks for a note sync with its tip; the card leaves with the
  // reload the service's notification schedules. A failed write shows the save warning
  // and leaves the card.
  void deleteNote(const std::shared_ptr<NoteTable>& note);
  void load();

 protected:
  void onInit() override;

 private:
  [[nodiscard]] CalendarNoteService& service() const;

  Deps deps_;
  std::vector<std::shared_ptr<NoteTable>> notes_;
};

}  // namespace moravin
