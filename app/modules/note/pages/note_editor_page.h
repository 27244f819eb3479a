// The note editor's card: the note card in its colour with the title fixed at its top and
// the markup field scrolling below it, and the bottom bar (complete, line colour, card
// colours, history, save). There is no close button: Save and a click outside the card both
// save, then close. The page registers its NoteEditorController for as long as it lives
// and follows a theme or language switch while open, keeping the open note. UI thread.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "framework/ui/dialog_host.h"
#include "modules/editor/pages/editor_page_base.h"
#include "modules/note/controllers/note_editor_controller.h"
#include "utils/color.h"

namespace moravin {

class EditorTextField;
class NoteTitleTextField;

class NoteEditorPage final : public EditorPageBase<NoteEditorController> {
 public:
  // The editor of `uniqueId` ("" for a new note) in a card over the window; a click
  // outside saves and closes.
  static DialogHost::Id show(const std::string& uniqueId);

  // `uniqueId` empty: the route's "uniqueId", else a new note. `close` closes the card
  // (default: the topmost dialog).
  explicit NoteEditorPage(std::string uniqueId = {}, std::function<void()> close = nullptr);
  ~NoteEditorPage() override;

  // What a click outside the card does: save. False keeps the card open.
  bool saveData();
  [[nodiscard]] EditorTextField& field() { return *field_; }
  [[nodiscard]] NoteTitleTextField& title() { return *title_; }

 private:
  // The bottom bar (the note editor has no header).
  void buildChrome() override;
  void refresh() override;
  void forgetLook(bool themeChanged) override;
  void styleCard();
  // The card's fill: the note's colour, else the theme's card colour.
  [[nodiscard]] Color cardColor() const;
  // Bands at the top and bottom of the scrolling body that fade it out towards the edges.
  void drawFadeBands(const Cairo::RefPtr<Cairo::Context>& cr);
  void saveAndClose();
  void openHistory(const std::string& uniqueId, std::function<void(bool)> closed);

  Gtk::Box titleStrip_{Gtk::ORIENTATION_HORIZONTAL};
  NoteTitleTextField* title_ = nullptr;
  EditorTextField* field_ = nullptr;
  std::string fieldKey_;
};

}  // namespace moravin
