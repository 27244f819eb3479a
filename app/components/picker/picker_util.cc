#include "components/picker/picker_util.h"

#include <memory>

#include "components/dialog/dialog_util.h"
#include "components/picker/custom_reminder_picker_view.h"
#include "components/picker/custom_repeat_picker_view.h"
#include "components/picker/flyout_layer.h"
#include "init/constants.h"

namespace moravin {

namespace {

constexpr unsigned kPickerBarrier = 0x20000000;

// The dialog's own id, known once it is open; the content closes it on a later turn.
std::function<void()> closer(const std::shared_ptr<DialogHost::Id>& id) {
  return [id] {
    if (*id != 0) FlyoutLayer::closeLater(*id);
  };
}

}  // namespace

DialogHost::Id PickerUtil::showCustomRepeatPicker2(RepeatConfirm onConfirm, std::array<int, 2> selecteds,
                                                   std::vector<EWeek> weeks) {
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* view = Gtk::make_managed<CustomRepeatPickerView>(selecteds, std::move(weeks), std::move(onConfirm), closer(id));
  DialogUtil::CommonOptions options;
  options.barrierDismissible = true;
  options.width = 320 * scaleFactor;
  options.height = 320 * scaleFactor;
  *id = DialogUtil::showCommonDialog(Rgba::fromArgb(kPickerBarrier), view, options);
  return *id;
}

DialogHost::Id PickerUtil::showCustomReminderPicker(ReminderConfirm onConfirm, std::array<int, 3> selecteds) {
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* view = Gtk::make_managed<CustomReminderPickerView>(selecteds, std::move(onConfirm), closer(id));
  DialogUtil::CommonOptions options;
  options.barrierDismissible = true;
  options.width = 240 * scaleFactor;
  options.height = 220 * scaleFactor;
  *id = DialogUtil::showCommonDialog(Rgba::fromArgb(kPickerBarrier), view, options);
  return *id;
}

}  // namespace moravin
