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
#include "modules/editor/controllers/day_editor_controller.h"
#include "modules/editor/controllers/line_engine.h"
#include "services/calendar/usermodel/e_event_type.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class EditorController2 final : public DayEditorController, public Registered<EditorController2> {
 public:
  static constexpr int kCardSize = 400;  // times scaleFactor

  explicit EditorController2(std::string date = {}, Deps deps = {});

  // The program is about to end (its window closed or a termination signal): the open
  // day editor, if any, saves as a click outside its card would.
  static void saveOpenEditor();

  // Loads the date (else the route's, else today); with `merge` the stored text is
  // merged into the open text instead of replacing it.
  void parseParams(const std::string& date = {}, bool merge = false);
  // Saves the text and background when they changed and asks for a sync. A save begun by
  // saveDataLater() and not yet written gives way to this one.
  bool saveData() override;
  // The same save with the text formatted on a worker thread and written on a later
  // main-loop turn, where `done` gets what saveData() would answer. The text or the stored
  // day changed meanwhile: it is formatted again. Closing the controller while the save
  // is under way saves at once instead (`done` is not called then).
  void saveDataLater(std::function<void(bool saved)> done);
  [[nodiscard]] bool savePending() const { return save_.formatting(); }
  // A new event of `kind` from the caret's line.
  void onEventButton(EEventType kind);
  void toggleEventComplete(const std::shared_ptr<EventTable>& event, bool flag);

  // "" for today, else "N days later" / "N days ago".
  [[nodiscard]] std::string distanceText() const;

  [[nodiscard]] TextEditingController& contentController() { return content_; }
  [[nodiscard]] LineEngine& engine() { return engine_; }

 protected:
  void onInit() override;

 private:
  void load(const std::string& date) override { parseParams(date); }
  void onClose() override;
  // Whether nothing may be written now (true: nothing is, and that counts as saved).
  [[nodiscard]] bool skipSave();
  // Writes `body` (formatted against `stored`, the stored text decoded) as the day.
  bool writeFormatted(const std::string& stored, std::string body);
  void onDataChanged();
  void onSettingsChanged() override;
  // Takes the stored record (`stored`: its text) as the loaded state that later
  // notifications compare with.
  void rememberLoaded(std::string stored);
  [[nodiscard]] static std::optional<std::uint32_t> storedBg(const ItemTable& item);

  TextEditingController content_;
  LineEngine engine_;

  // The stored record as it was when the text was loaded or last merged or saved.
  std::string loadedStored_;
  std::optional<std::uint32_t> loadedBg_;
};

}  // namespace moravin
