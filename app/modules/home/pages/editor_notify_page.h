// The reminder editor: the event editor's body with the reminder card (time of day and
// advance reminders) and, in the Chinese interface or for a WeChat-subscribed account, the
// WeChat card. UI thread.
#pragma once

#include <gtkmm/button.h>

#include "modules/home/pages/editor_event_page.h"

namespace moravin {

class EditorTimeBar;
class EditorSwitchBar;
class ReminderPickerDialog;

class EditorNotifyPage final : public EditorEventPage {
 public:
  static constexpr double kPickerWidth = 200;  // the advance picker's least width, times scaleFactor

  EditorNotifyPage(EditorEventParams params, std::function<void()> close, EditorEventController::Deps deps);

  [[nodiscard]] EEventType kind() const override { return EEventType::reminder; }
  [[nodiscard]] EditorTimeBar* timeBar() { return timeBar_; }
  [[nodiscard]] Gtk::Button* advanceBar() { return advanceBar_; }
  [[nodiscard]] std::string advanceText() const { return advanceText_; }
  [[nodiscard]] EditorSwitchBar* wechatBar() { return wechatBar_; }
  // The open advance picker, nullptr when none.
  [[nodiscard]] ReminderPickerDialog* advancePicker() { return picker_; }

  void onNotifyTime(const std::optional<DateTime>& time);
  // Opens the advance picker above the advance bar; false when the bar has no place yet.
  bool onNotifySet();
  void onWechatNotify(bool on);
  // Whether the WeChat card shows now.
  [[nodiscard]] static bool showsWechat();

 protected:
  [[nodiscard]] std::string headerKey() const override { return "notify"; }
  [[nodiscard]] const char* titleColorKey() const override { return "bodyText"; }
  void buildExtraCards(Gtk::Box& column) override;

 private:
  // The start date as its cell shows it when the advance on that day is named by it, else "".
  [[nodiscard]] std::string startDayName() const;
  EditorTimeBar* timeBar_ = nullptr;
  Gtk::Button* advanceBar_ = nullptr;
  std::string advanceText_;
  EditorSwitchBar* wechatBar_ = nullptr;
  ReminderPickerDialog* picker_ = nullptr;
};

}  // namespace moravin
