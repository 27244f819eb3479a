// The day editor: the text lines of one date in the current sub-account, the date's
// events above them, and the tools of its bottom bar. The text is edited through the line
// engine; saving formats it against the stored text and writes the day item only when it
// or the background changed. A change notification of the data services refreshes the
// events and merges the stored text into the open one only when the stored record itself
// changed, so no reload loses typing. Registered by type while its page lives. No GTK;
// UI thread.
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
#include "modules/editor/controllers/editor_save.h"
#include "modules/editor/controllers/line_editor_controller.h"
#include "modules/editor/controllers/line_engine.h"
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

class EditorController2 final : public LineEditorController, public Registered<EditorController2> {
 public:
  // The screens the controller opens, handed in by its page.
  struct Deps {
    std::function<void(DayEventEditorRequest)> openEventEditor;
    // The history of a day item; `onRecover` runs after a version was restored.
    std::function<void(const std::string& uniqueId, std::function<void()> onRecover)> openHistory;
    // The route parameter "date", when the page was opened by a route.
    std::function<std::string()> routeDate;
  };

  static constexpr int kCardSize = 400;  // times scaleFactor

  explicit EditorController2(std::string date = {}, Deps deps = {});

  // The program is about to end (its window closed or a termination signal): the open
  // day editor, if any, saves as a click outside its card would.
  static void saveOpenEditor();

  // Loads the date (else the route's, else today); with `merge` the stored text is
  // merged into the open text instead of replacing it.
  void parseParams(const std::string& date = {}, bool merge = false);
  // Another date from the title's picker: the open text is saved first.
  void changeDate(const std::string& date);
  // Saves the text and background when they changed and asks for a sync. False only when
  // a write failed: the caller keeps the editor open (the toast was shown).
  bool saveData();
  [[nodiscard]] bool isEventUpdated() const;
  // Colour of the day; none stands for the theme's card colour.
  void toggleBgColor(std::optional<std::uint32_t> color);
  // A new event of `kind` from the caret's line.
  void onEventButton(EEventType kind);
  void history();
  void onTapEvent(const std::shared_ptr<EventTable>& event);
  void toggleEventComplete(const std::shared_ptr<EventTable>& event, bool flag);
  // Whether the event shows as completed on the edited date.
  [[nodiscard]] bool isEventCompleted(const EventTable& event) const;

  // "" for today, else "N days later" / "N days ago".
  [[nodiscard]] std::string distanceText() const;

  [[nodiscard]] const std::string& editorDate() const { return editorDate_; }
  [[nodiscard]] const std::shared_ptr<ItemTable>& itemTable() const { return itemTable_; }
  [[nodiscard]] const std::vector<std::shared_ptr<EventTable>>& dayEvents() const { return dayEvents_; }
  [[nodiscard]] std::optional<std::uint32_t> bgColor() const { return bgColor_; }
  [[nodiscard]] const std::string& contentText() const { return contentText_; }
  [[nodiscard]] int fontSize() const { return fontSize_; }
  [[nodiscard]] TextEditingController& contentController() { return content_; }
  [[nodiscard]] FocusNode& focusNode() { return focus_; }
  [[nodiscard]] LineEngine& engine() { return engine_; }

 protected:
  void onInit() override;

 private:
  void onDataChanged();
  void onSettingsChanged() override;
  void readDayEvents();
  // Takes the stored record as the loaded state that later notifications compare with.
  void rememberLoaded();
  [[nodiscard]] static std::optional<std::uint32_t> storedBg(const ItemTable& item);

  std::string requestedDate_;
  Deps deps_;
  std::string editorDate_;
  std::shared_ptr<ItemTable> itemTable_;
  std::vector<std::shared_ptr<EventTable>> dayEvents_;
  std::optional<std::uint32_t> bgColor_;
  std::string contentText_;
  int fontSize_ = 15;
  TextEditingController content_;
  FocusNode focus_;
  LineEngine engine_;

  // The stored record as it was when the text was loaded or last merged or saved.
  std::string loadedStored_;
  std::optional<std::uint32_t> loadedBg_;
  EditorSave save_;
};

}  // namespace moravin
