// The notes tab: the notes as a masonry grid of cards in the card tabs' frame, the empty
// state "No Note" and the add button. A card opens the note editor, the add button an
// empty one (both refused on a read-only data space); a long press turns on the edit
// mode, in which the cards wobble and carry a delete cross. UI thread.
#pragma once

#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "modules/note/controllers/note_controller.h"
#include "modules/notify/pages/card_tab_page.h"

namespace moravin {

class NoteGrid;

class NotePage final : public CardTabPage {
 public:
  NotePage();

  [[nodiscard]] NoteController& controller() { return controller_; }
  [[nodiscard]] NoteGrid& grid() { return *grid_; }
  // A tap on a card: its editor (nothing in edit mode).
  void onNoteTap(const std::shared_ptr<NoteTable>& note);
  // The cross of a card in edit mode: asks, then deletes.
  void onDelete(const std::shared_ptr<NoteTable>& note);

 protected:
  bool fillBody(int columns) override;
  void onAdd() override;
  // The first card's place, then "notes tab settled with <n> cards[ in edit mode]".
  void logSettled() const override;

 private:
  NoteController& controller_;
  Gtk::ScrolledWindow scroller_;
  NoteGrid* grid_ = nullptr;
};

}  // namespace moravin
