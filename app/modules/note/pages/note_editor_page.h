// The note editor's card: the note card in its colour with the title fixed at its top and
// the markup field scrolling below it, and the bottom bar (complete, line colour, card
// colours, history, save). There is no close button: Save and a click outside the card both
// save, then close. The page registers its NoteEditorController for as long as it lives
// and follows a theme or language switch while open, keeping the open note. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>

#include "framework/lifetime.h"
#include "framework/ui/dialog_host.h"
#include "modules/note/controllers/note_editor_controller.h"

namespace Gtk {
class CssProvider;
}

namespace moravin {

class EditorTextField;
class NoteTitleTextField;

class NoteEditorPage final : public Gtk::Box {
 public:
  // The editor of `uniqueId` ("" for a new note) in a card over the window; a click
  // outside saves and closes.
  static DialogHost::Id show(const std::string& uniqueId);

  // `uniqueId` empty: the route's "uniqueId", else a new note. `close` closes the card
  // (default: the topmost dialog).
  explicit NoteEditorPage(std::string uniqueId = {}, std::function<void()> close = nullptr);
  ~NoteEditorPage() override;

  // What a click outside the card does.
  void saveData();
  [[nodiscard]] NoteEditorController& controller() { return *controller_; }
  [[nodiscard]] EditorTextField& field() { return *field_; }
  [[nodiscard]] NoteTitleTextField& title() { return *title_; }

 private:
  void buildBar();
  void refresh();
  void styleCard();
  void saveAndClose();
  void openHistory(const std::string& uniqueId, std::function<void(bool)> closed);

  NoteEditorController* controller_ = nullptr;
  std::function<void()> close_;
  Gtk::EventBox card_;
  Gtk::Box cardBox_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box titleStrip_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ScrolledWindow scroll_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box bottom_{Gtk::ORIENTATION_HORIZONTAL};
  NoteTitleTextField* title_ = nullptr;
  EditorTextField* field_ = nullptr;
  Glib::RefPtr<Gtk::CssProvider> cardCss_;
  std::string fieldKey_;
  Lifetime lifetime_;
};

}  // namespace moravin
