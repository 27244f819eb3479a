// The day editor's card: the date with its picker and the distance to today, the day's
// events above the markup field on a card in the day's colour, and the bottom bar (complete,
// colours, new event, reminder and countdown from the caret's line, history, save). The
// page registers its EditorController2 for as long as it lives. It follows a theme or
// language switch while open, keeping the text under edit. UI thread.
#pragma once

#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "modules/editor/controllers/editor_controller2.h"
#include "modules/editor/pages/editor_page_base.h"
#include "modules/editor/views/editor_text_field.h"

namespace moravin {

class LineEventList;
class ZQDatePicker;

class EditorPage2 final : public EditorPageBase<EditorController2> {
 public:
  // How the editors open an event editor; installed at start-up (tests install a fake).
  static void setEventEditorOpener(std::function<void(DayEventEditorRequest)> opener);
  // How the editors open a day's history; `onRecover` runs after a restore.
  static void setHistoryOpener(std::function<void(const std::string&, std::function<void()>)> opener);
  // Through the installed openers (nothing happens without one).
  static void openEventEditor(DayEventEditorRequest request);
  static void openHistory(const std::string& uniqueId, std::function<void()> onRecover);

  // `date` "yyyy-MM-dd"; empty: the route's date, else today. `close` closes the card
  // (default: the topmost dialog).
  explicit EditorPage2(std::string date = {}, std::function<void()> close = nullptr);
  ~EditorPage2() override;

  // Saves at once. False (the write failed) keeps the card open.
  bool saveData();
  // What a click outside the card does: the save, its formatting on a worker thread, after
  // which the card closes itself (it stays open when the write failed). False: the card
  // stays open meanwhile.
  bool saveThenClose();
  [[nodiscard]] EditorTextField& field() { return *field_; }
  [[nodiscard]] LineEventList& eventList() { return *events_; }

 private:
  void buildChrome() override;
  void refresh() override;
  void forgetLook(bool themeChanged) override;
  // The field's width in the day card.
  [[nodiscard]] static int fieldWidth();
  // The settings' check boxes and line numbers.
  [[nodiscard]] static bool todoMode();
  [[nodiscard]] static bool showIndex();
  // The field's look: what makes it and what tells that it changed.
  [[nodiscard]] EditorTextField::Options fieldOptions();
  [[nodiscard]] std::string fieldKey() const;
  void styleCard();
  void openColors();
  void saveAndClose();
  // "day editor opened in <ms> ms" (debug level): from the card's making to the end of the
  // first frame drawn with the whole text in the field. Nothing is connected while debug
  // messages are off.
  void traceOpen(gint64 startUs);

  Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label distance_;
  ZQDatePicker* picker_ = nullptr;
  EditorTextField* field_ = nullptr;
  LineEventList* events_ = nullptr;
  std::string fieldKey_;
  sigc::connection openMapped_;
  sigc::connection openTrace_;
};

}  // namespace moravin
