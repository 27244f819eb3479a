/*
 * Each opener builds its content widget, hands it to a dialog or sheet host and returns the id of
 * what opened. The content needs a way to close its host before that id exists, so both share a
 * heap cell that starts at 0 and is filled once the host is open. The date sheet also owns a
 * model, held by the callbacks of the sheet, and listens for language changes while it is up.
 */
#include "components/picker/picker_util.h"

#include <memory>

#include "components/dialog/bottom_sheet.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/custom_reminder_picker_view.h"
#include "components/picker/custom_repeat_picker_view.h"
#include "components/picker/flyout_layer.h"
#include "components/picker/model/date_time_picker_adapter.h"
#include "components/picker/model/picker.h"
#include "components/picker/picker_widget.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

namespace {

// Read as ARGB, the top byte 0x20 is an alpha of 32 out of 255: black at about 13 percent.
constexpr unsigned kPickerBarrier = 0x20000000;

// The dialog's own id, known once it is open; the content closes it on a later turn.
std::function<void()> closer(const std::shared_ptr<DialogHost::Id>& id) {
  return [id] {
    // While the cell still holds 0, or if opening gave back 0, closing does nothing.
    if (*id != 0) DialogHost::closeLater(*id);
  };
}

}  // namespace

DialogHost::Id PickerUtil::showCustomRepeatPicker2(RepeatConfirm onConfirm, std::array<int, 2> selecteds,
                                                   std::vector<EWeek> weeks) {
  // The order matters: the cell first, then the view with a closer that shares it, then the open
  // call that writes the id into it. A closer given a plain copy of the id would keep 0 for good.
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

DialogHost::Id PickerUtil::showDatePicker(DateConfirm onConfirm, const std::string& title, const DateTime& date) {
  // With no dialog root nothing is built: the caller gets 0 and `onConfirm` is dropped uncalled.
  if (!DialogHost::root()) return 0;
  // The picker and its adapter live as long as the sheet.
  struct Opening {
    // The adapter is declared before the picker because the picker is constructed from it; members
    // are destroyed in reverse, so it also goes last.
    DateTimePickerAdapter adapter;
    Picker picker;
    // The confirm lambda below keeps `this`, so an Opening must stay at its address. It is made in
    // place by make_shared and is not copied or moved.
    Opening(const DateTime& d, const std::string& title, DateConfirm confirm)
        : adapter(LanguageService::tr("pickerDay"), LanguageService::tr("pickerMonth"), d,
                  LanguageService::tr("pickerYear")),
          picker(adapter, LanguageService::tr("cancel"), LanguageService::tr("confirm"),
                 [this, confirm = std::move(confirm)](Picker& p, const std::vector<int>& rows) {
                   if (confirm) confirm(p, rows, adapter.getSelectedValue());
                 },
                 nullptr, title) {}
  };
  // Held by the sheet's confirm callback and by the callback passed to BottomSheet::open, whose
  // body is empty and which serves through its capture. The sheet's destructor still calls
  // detach() on the picker, so the Opening has to outlast the sheet.
  auto opening = std::make_shared<Opening>(date, title, std::move(onConfirm));
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* sheet = Gtk::make_managed<PickerWidget>(opening->picker, closer(id), [opening, id] {
    // Closing is only scheduled here, so the picker is still there for doConfirm on the next line.
    // Cancel gets the closer alone and so reports nothing.
    closer(id)();
    opening->picker.doConfirm();
  });
  // The suffixes are the language's: a switch while the sheet is open re-texts the rows.
  LanguageService::getInstance().signalLocaleChanged().connect(sigc::track_obj(
      [weak = std::weak_ptr<Opening>(opening), sheet] {
        // The weak pointer keeps the connection from prolonging the Opening's life. Tracking
        // `*sheet` drops the connection when the sheet is destroyed, so the raw pointer is not
        // used after that.
        auto o = weak.lock();
        if (!o) return;
        // The suffixes go in before the refresh, because the rows ask the adapter for their texts
        // again.
        o->adapter.setSuffixes(LanguageService::tr("pickerDay"), LanguageService::tr("pickerMonth"),
                               LanguageService::tr("pickerYear"));
        sheet->refreshRowTexts();
      },
      *sheet));
  BottomSheet::Options options;
  options.barrier = Rgba::fromArgb(DialogUtil::kBarrierArgb);
  options.fill = "scaffoldBg";
  options.cornerRadius = 10;
  options.topGap = 4;  // its own height, but never closer than 4 to the window's top
  // A click on the scrim, Escape or a drag down close it reporting nothing.
  *id = BottomSheet::open(sheet, options, nullptr, [opening](std::any) {}, "sheet");
  return *id;
}

}  // namespace moravin
