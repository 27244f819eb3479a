/*
 * Connects a list view to a selection model: taps and custom additions change the model, and the
 * rows are then rebuilt from it. No selection state lives in the rows, so the model stays the one
 * source for what is shown and what is reported. A refused change comes back as a warning value,
 * shown as a toast.
 */
#include "components/picker/reminder_picker_dialog.h"

#include "components/picker/picker_util.h"
#include "res/language/language_service.h"
#include "utils/toast_util.h"

namespace moravin {

ReminderPickerDialog::ReminderPickerDialog(std::vector<ReminderAdvance> advances, std::vector<int> selected,
                                           OnConfirm onConfirm, std::function<void()> onClose, int windowHeight,
                                           std::string dayName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      model_(std::move(advances), std::move(selected)),
      dayName_(std::move(dayName)) {
  list_ = Gtk::make_managed<PickerListView>(
      [this](int i) { tap(i); }, onClose,
      [this, onClose, onConfirm = std::move(onConfirm)] {
        // The result is taken into locals before onClose runs, so the report does not depend on
        // the model once the dialog has been told to close.
        const auto [selection, picked] = model_.result();
        if (onClose) onClose();
        if (onConfirm) onConfirm(selection, picked);
      },
      windowHeight);
  pack_start(*list_, true, true);
  refresh();
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { refresh(); }));
}

void ReminderPickerDialog::warn(ReminderPickerModel::Warning w) {
  switch (w) {
    case ReminderPickerModel::Warning::selectAtLeastOne:
      ToastUtil::waring(LanguageService::tr("selectAtLeastOne"));
      break;
    case ReminderPickerModel::Warning::selectUp2:
      ToastUtil::waring(LanguageService::tr("selectUp2", ReminderPickerModel::kMaxSelected));
      break;
    case ReminderPickerModel::Warning::none:
      break;
  }
}

void ReminderPickerDialog::tap(int index) {
  // The custom row has the index just past the advances: with 5 advances the rows are 0 to 4 and
  // the custom row is 5. It changes nothing yet, so this branch returns without a refresh.
  if (index == static_cast<int>(model_.advances().size())) {
    // Reported only while this dialog is still open.
    PickerUtil::showCustomReminderPicker(
        [this, alive = std::weak_ptr<bool>(alive_)](int d, int h, int m) {
          // Locking the weak pointer comes before any use of `this`, which may be dangling by
          // then.
          if (alive.lock()) addCustom(d, h, m);
        },
        model_.customStart());
    return;
  }
  warn(model_.tap(index));
  // Refreshes after a refused tap too, so the markers show what the model holds and not what was
  // clicked.
  refresh();
}

void ReminderPickerDialog::addCustom(int daysBefore, int hour, int minute) {
  warn(model_.addCustom(daysBefore, hour, minute));
  refresh();
}

void ReminderPickerDialog::refresh() {
  std::vector<PickerListView::Row> rows;
  for (std::size_t i = 0; i < model_.advances().size(); ++i) {
    rows.push_back({model_.advances()[i].makeText(dayName_), model_.isSelected(static_cast<int>(i)), true});
  }
  rows.push_back({LanguageService::tr("notifyRecurrenceCustom"), false, false});
  // The count leaves out the custom row pushed last: with 5 advances the list gets 6 rows and the
  // number 5.
  list_->setRows(rows, static_cast<int>(model_.advances().size()));
}

}  // namespace moravin
