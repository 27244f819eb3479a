// The state behind the event, reminder and countdown editors: title, completion on the
// editor date, start, repeat and end, reminder time and advances, WeChat flag and countdown
// kind. Fills itself from a stored event or from defaults, keeps the end consistent with
// the start and the repeat, turns the state into the stored rule, reminder and extras, and
// creates, updates or deletes the event through the event service. A fresh controller per
// opening of an editor; the pages rebuild on update(). No GTK; UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/focus_node.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "framework/text_editing_controller.h"
#include "services/calendar/usermodel/e_countdown_type.h"
#include "services/calendar/usermodel/e_end_time_type.h"
#include "services/calendar/usermodel/e_event_type.h"
#include "services/calendar/usermodel/e_repeat_type.h"
#include "services/calendar/usermodel/e_week.h"
#include "services/calendar/usermodel/event_info.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/recurrence_picker_data.h"
#include "services/calendar/usermodel/reminder_advance.h"
#include "utils/date_util/clock.h"
#include "utils/date_util/date_time.h"
#include "utils/date_util/workday_source.h"

namespace moravin {

class CalendarEventService;

class EditorEventController final : public Controller, public Registered<EditorEventController> {
 public:
  // The most advances a reminder keeps (the picker's limit).
  static constexpr int kMaxAdvances = 5;
  // The work-day search of checkData moves the end at most this many days: with every
  // weekday at rest no work day is ever found.
  static constexpr int kMaxWorkdaySearchDays = 366;
  static constexpr int64_t kEbbinghausCount = 7;

  // What the controller reads outside itself; every member has a default for the app.
  struct Deps {
    CalendarEventService* events = nullptr;                 // nullptr: the registered one
    const Clock* clock = nullptr;                           // nullptr: the system clock
    std::shared_ptr<const WorkdaySource> workdays;          // nullptr: the stored settings
    std::function<bool()> wechatSubscribed;                 // the stored account's isWechatsub
    std::function<void(const std::string& key)> warn;       // warning toast of a text key
    std::function<bool()> usaLanguage;                      // interface language code "usa"
  };

  EditorEventController() : EditorEventController(Deps{}) {}
  explicit EditorEventController(Deps deps);

  // --- State (the pages read it and change it through the calls below) ---
  TextEditingController titleController;
  FocusNode titleFocusNode;
  bool needSync = false;
  std::string editorDate;  // "yyyy-MM-dd"
  std::shared_ptr<EventTable> event;
  Rx<bool> isComplete{false};
  std::optional<std::uint32_t> titleColor;  // ARGB; none = the default colour
  DateTime startDate;
  std::optional<DateTime> endDate;
  std::optional<int64_t> repeatCount;
  std::optional<int64_t> customCount;
  std::vector<ReminderAdvance> advances;
  int reminderHour = 0;
  int reminderMinute = 0;
  int endTimeType = static_cast<int>(EEndTimeType::endDate);
  ERepeatType repeatType = ERepeatType::week;
  bool isLunar = false;
  bool notifyWechat = false;
  ECountdownType countdownType = ECountdownType::birthday;
  std::vector<EWeek> weeks;

  // Fills the state for the editor date; an unknown or empty id is a new event. Updates.
  void initData(const std::string& editorDate, const std::string& uniqueId, EEventType kind, bool needSync,
                const std::string& text = {});

  // Repairs the end against the start and the repeat kind; at most one warning per call.
  void checkData();

  // The unique id of the saved (or unchanged) event; "" when the title is blank, a one-off
  // reminder was set to a moment already past (it would never ring), or the write failed:
  // the warning was shown and the editor keeps its state for another try. A stored one-off
  // whose moment passed keeps saving while its date, repeat and reminder stay as they were.
  // `keepPassed` stores a passed one-off too, for when nobody is left to choose another
  // moment (the process ends): kept as typed rather than lost.
  std::string saveEvent(EEventType kind, bool keepPassed = false);

  [[nodiscard]] std::string makeRecurrence();
  [[nodiscard]] std::string makeReminder() const;
  // With `keepExtras` (the deletions) the WeChat flag and countdown kind stay as stored.
  [[nodiscard]] std::string makeInfo(int kind, bool deleteDate = false, bool keepExtras = false) const;

  // Each returns the changed event's id, "" for a new event (nothing changed), none when
  // the write failed (the warning was shown; the stored event is as it was).
  std::optional<std::string> deleteEvent();
  std::optional<std::string> deleteCurrentEvent();
  std::optional<std::string> deleteFutureEvent();

  // The count shown in the end cell for end kind count ("" without one).
  [[nodiscard]] std::string getEndTimeString() const;

  // --- Choices of the pages ---
  // The repeat menu: none ... year, lunar year (not in "usa"), legal work day, Ebbinghaus
  // and the one custom entry of the current kind.
  [[nodiscard]] std::vector<RecurrencePickerData> repeatEntries() const;
  // The index of the entry matching the current repeat, or none.
  [[nodiscard]] std::optional<std::size_t> repeatHighlight(const std::vector<RecurrencePickerData>& entries) const;
  // A non-custom entry: the kind and lunar flag; a new event's end is reset. Checks, updates.
  void chooseRepeat(ERepeatType type, bool lunar);
  // The custom repeat picker's answer: interval index 0-98, unit 0 day ... 3 year. Updates.
  void applyCustomRepeat(int intervalIndex, int unit, std::vector<EWeek> chosenWeeks);
  // The end menu: 0 no limit, 1 end date, 2 count. Updates.
  void chooseEndTime(int index);
  void setStartDate(const DateTime& date);                 // checks, updates
  void setEndDate(const std::optional<DateTime>& date);    // end kind 1; checks, updates
  void setRepeatCount(int64_t count);                      // end kind 2; updates
  // Toggles completion on the editor date; true when it became completed.
  bool toggleComplete();
  void setTitleColor(std::optional<std::uint32_t> color);
  // Birthday also repeats yearly (a lunar yearly repeat stays lunar); checks, updates.
  void chooseCountdownType(ECountdownType type);
  // The reminder time; advances not made in the custom row follow it. Updates.
  void setNotifyTime(int hour, int minute);
  // The advance picker: six presets at the reminder time, then the other stored advances.
  [[nodiscard]] std::vector<ReminderAdvance> advanceEntries() const;
  [[nodiscard]] std::vector<int> advanceSelection(const std::vector<ReminderAdvance>& entries) const;
  // Whether the advance on the event's day is named by its date rather than "today": a
  // one-off that starts on another day than today rings on that date only.
  [[nodiscard]] bool namesStartDay() const;
  // The picker's answer; an empty list is refused with "selectAtLeastOne". Updates.
  bool setAdvances(std::vector<ReminderAdvance> chosen);
  // The WeChat switch: true when the subscription page must open instead (the flag stays).
  bool setNotifyWechat(bool on, bool accountStored, bool accountSubscribed);

  // The injected clock's current local time.
  [[nodiscard]] DateTime now() const;

 protected:
  void onClose() override;

 private:
  void initNew(EEventType kind, const std::string& text);
  void initStored(const std::string& text);
  void takeTitle(const std::string& line);
  void resetNewEnd();
  // A one-off none of whose advances rings after now (at the pass the scheduler rings it at).
  [[nodiscard]] bool passedOneOff() const;
  // The stored event has this start day, rule and reminder.
  [[nodiscard]] bool sameTiming(const std::string& recurrence, const std::string& reminder) const;
  [[nodiscard]] std::string contentLine() const;
  [[nodiscard]] EventInfo buildInfo(int kind, bool deleteDate, bool keepExtras) const;
  [[nodiscard]] bool unchanged(EEventType kind, const std::string& content, const std::string& recurrence,
                               const std::string& reminder, const EventInfo& info) const;
  // Writes `next`, a changed copy of the event, and takes it as the event; false when
  // the write failed.
  bool store(const std::shared_ptr<EventTable>& next);
  // `next` with the editor date among its removed days, stored.
  std::optional<std::string> saveDeletion(std::shared_ptr<EventTable> next);
  // Logs and shows a failed write; returns "".
  std::string saveFailed() const;
  void syncIfAsked();
  void warn(const std::string& key) const;
  [[nodiscard]] CalendarEventService& events() const;
  [[nodiscard]] const WorkdaySource& workdays() const;

  mutable Deps deps_;  // the stored work-day source is fetched on first use
};

}  // namespace moravin
