// What the two day editors hold and do alike: the edited date with its day item, the
// date's events above the text (a tap opens the event's editor), the day's colour, the
// history (saved first, reloaded after a restore) and a change of date (saved first). How
// the text is held, loaded and saved is each editor's own. No GTK; UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/focus_node.h"
#include "modules/editor/controllers/editor_save.h"
#include "modules/editor/controllers/line_editor_controller.h"
#include "services/calendar/usermodel/e_event_type.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

// What the day editors ask of an event editor: the editor of `kind` for an event (empty
// uniqueId: a new one) on `date`, with `text` as its first line; `onDone` hears the
// event's unique id after a save or a deletion.
struct DayEventEditorRequest {
  EEventType kind = EEventType::normal;
  std::string uniqueId;
  std::string date;
  std::string text;
  bool needSync = false;
  // A full-width sheet at the window's foot instead of a card.
  bool bottomSheet = false;
  std::function<void(const std::string& uniqueId)> onDone;
};

class DayEditorController : public LineEditorController {
 public:
  // The screens the controller opens, handed in by its page.
  struct Deps {
    std::function<void(DayEventEditorRequest)> openEventEditor;
    // The history of a day item; `onRecover` runs after a version was restored.
    std::function<void(const std::string& uniqueId, std::function<void()> onRecover)> openHistory;
    // The route parameter "date", when the page was opened by a route.
    std::function<std::string()> routeDate;
  };

  // Writes the day when its text or background changed. False only when the write
  // failed: the caller keeps the editor open (the toast was shown).
  virtual bool saveData() = 0;
  // Another date from the title's picker: the open text is saved first; a failed save
  // keeps the shown date.
  void changeDate(const std::string& date);
  [[nodiscard]] bool isEventUpdated() const;
  // Colour of the day; none stands for the theme's card colour.
  void toggleBgColor(std::optional<std::uint32_t> color);
  void history();
  void onTapEvent(const std::shared_ptr<EventTable>& event);
  // Whether the event shows as completed on the edited date.
  [[nodiscard]] bool isEventCompleted(const EventTable& event) const;

  [[nodiscard]] const std::string& editorDate() const { return editorDate_; }
  [[nodiscard]] const std::shared_ptr<ItemTable>& itemTable() const { return itemTable_; }
  [[nodiscard]] const std::vector<std::shared_ptr<EventTable>>& dayEvents() const { return dayEvents_; }
  [[nodiscard]] std::optional<std::uint32_t> bgColor() const { return bgColor_; }
  [[nodiscard]] const std::string& contentText() const { return contentText_; }
  [[nodiscard]] int fontSize() const { return fontSize_; }
  [[nodiscard]] FocusNode& focusNode() { return focus_; }

 protected:
  // `eventsInSheet`: an event tapped above the text opens in a bottom sheet, else in a card.
  DayEditorController(std::string date, Deps deps, bool eventsInSheet);

  // Loads `date` (empty: the route's, else today) into the editor, replacing the open text.
  virtual void load(const std::string& date) = 0;
  // editorDate_ from `date`, else the route's date, else today.
  void resolveDate(const std::string& date);
  void readDayEvents();

  std::string requestedDate_;
  Deps deps_;
  std::string editorDate_;
  std::shared_ptr<ItemTable> itemTable_;
  std::vector<std::shared_ptr<EventTable>> dayEvents_;
  std::optional<std::uint32_t> bgColor_;
  std::string contentText_;
  int fontSize_ = 15;
  FocusNode focus_;
  EditorSave save_;

 private:
  bool eventsInSheet_ = false;
};

}  // namespace moravin
