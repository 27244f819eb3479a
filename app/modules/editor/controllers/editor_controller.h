// The first day editor: the day's text of one date as rows, one line each, of which the
// focused row is edited in a single-line field laid over it. The field's text is the
// row's text behind one ZERO WIDTH SPACE, so that a Backspace at the row's visible start
// removes that prefix and is recognised as a join with the row above; Enter in the field
// splits the row. A check box completes a row, each row has its own colour, and the
// date's events stand above the rows. Rows keep their stored ids and time stamps, so an
// unchanged day writes nothing. Registered by type while its page lives. No GTK; UI
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/text_editing_controller.h"
#include "modules/editor/controllers/content_line.h"
#include "modules/editor/controllers/day_editor_controller.h"
#include "services/calendar/usermodel/e_event_type.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class EditorController final : public DayEditorController, public Registered<EditorController> {
 public:
  // In front of the focused row's text in the field.
  static constexpr const char* kPrefix = "\u200B";
  // The rows animate this long after a split, a join or a completion sort.
  static constexpr unsigned kSettleMs = 400;
  static constexpr unsigned kFocusDelayMs = 100;

  explicit EditorController(std::string date = {}, Deps deps = {});

  // The program is about to end: the open first day editor, if any, saves.
  static void saveOpenEditor();

  // Loads the date (else the route's, else today) and builds its rows.
  void parseParams(const std::string& date = {});
  // The rows of `contentText`, the field on the last row.
  void generateContentLines();

  // The field's text or selection changed.
  void onLineTextChanged();
  // Backspace with the caret at the start of a row: joins it to the row above.
  void onKeyBackspace();
  // index = position, for every row.
  void rebuildLineKeys();
  // A tap on row `index` at character `offset` of its text.
  void onTapLine(int index, int offset);
  // A tap on the text card outside the rows: the field comes back on the focused row.
  void onTapOutside();

  void toggleComplete(int index, bool value);
  void toggleSelectComplete();
  // The first row that looks like `look`; -1 when there is none.
  [[nodiscard]] int findLastFocusedLine(const ContentLine::Look& look) const;
  void toggleSelectColor(std::optional<std::uint32_t> color);
  void onEventButton(EEventType kind);
  void toggleEventComplete(const std::shared_ptr<EventTable>& event, bool flag);

  // The rows as the day's stored text.
  [[nodiscard]] std::string gatherContentLines();
  bool saveData() override;

  [[nodiscard]] const std::vector<ContentLine>& lines() const { return lines_; }
  [[nodiscard]] int focusIndex() const { return focusIndex_; }
  [[nodiscard]] bool isEditing() const { return isEditing_; }
  [[nodiscard]] bool lineReady() const { return lineReady_; }
  [[nodiscard]] TextEditingController& field() { return field_; }

 protected:
  void onInit() override;
  void onClose() override;

 private:
  void load(const std::string& date) override { parseParams(date); }
  void onSettingsChanged() override;
  void onFocusChanged(bool focused);
  // Puts `text` behind the prefix into the field with the caret at `caret` (counted
  // with the prefix), without handling it as typing.
  void setField(const std::string& text, int caret);
  // The rows move for kSettleMs.
  void settle();
  [[nodiscard]] ContentLine* focused();

  std::vector<ContentLine> lines_;
  int focusIndex_ = 0;
  bool isEditing_ = true;
  bool lineReady_ = true;
  TextEditingController field_;
  bool settingField_ = false;
  sigc::connection settleTimer_;
};

}  // namespace moravin
