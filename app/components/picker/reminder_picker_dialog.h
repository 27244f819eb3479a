// Picks one to five reminder advances of an event, with a last row that adds a custom
// advance through the custom reminder dialog. Edits copies of the caller's advances and
// selection; confirm closes the dialog, then reports the sorted selection and its
// advances without repeats. Its rows follow a language switch while it is open. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/picker/model/reminder_picker_model.h"
#include "components/picker/picker_list_view.h"
#include "framework/lifetime.h"

namespace moravin {

class ReminderPickerDialog final : public Gtk::Box {
 public:
  using OnConfirm = std::function<void(const std::vector<int>& selection, const std::vector<ReminderAdvance>& advances)>;
  // A non-empty `dayName` names the advances on the event's day (ReminderAdvance::makeText).
  ReminderPickerDialog(std::vector<ReminderAdvance> advances, std::vector<int> selected, OnConfirm onConfirm,
                       std::function<void()> onClose, int windowHeight, std::string dayName = {});
  [[nodiscard]] const ReminderPickerModel& model() const { return model_; }
  [[nodiscard]] PickerListView& list() { return *list_; }
  // A tap on row `index` (the row after the advances is the custom row).
  void tap(int index);
  // What the custom dialog confirmed.
  void addCustom(int daysBefore, int hour, int minute);

 private:
  void refresh();
  static void warn(ReminderPickerModel::Warning w);
  ReminderPickerModel model_;
  std::string dayName_;
  // Expires with the dialog, so a custom advance confirmed after it closed is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  PickerListView* list_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace moravin
