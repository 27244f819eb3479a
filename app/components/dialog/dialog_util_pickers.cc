// The openers of DialogUtil for the count and subset pickers.
#include <memory>

#include "components/dialog/dialog_util.h"
#include "components/picker/flyout_layer.h"
#include "components/picker/multi_picker_dialog.h"
#include "components/picker/number_picker_dialog.h"
#include "init/constants.h"

namespace moravin {

namespace {

// Returns a callback that reads the id when it runs, not when it is made. Pickers can thus receive
// it before their dialog is open; while the id is still 0 it does nothing.
std::function<void()> closer(const std::shared_ptr<DialogHost::Id>& id) {
  return [id] {
    if (*id != 0) DialogHost::closeLater(*id);
  };
}

}  // namespace

DialogHost::Id DialogUtil::showNumberPickerDialog(std::function<void(long long)> callback,
                                                  std::optional<long long> initial) {
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* view = Gtk::make_managed<NumberPickerDialog>(initial, std::move(callback), closer(id));
  CommonOptions options;
  options.barrierDismissible = false;
  // The card grows with scaleFactor: 340 by 220 becomes 510 by 330 at 1.5.
  options.width = 340 * scaleFactor;
  options.height = 220 * scaleFactor;
  *id = showCommonDialog(Rgba{}, view, options);
  return *id;
}

namespace {

// Items is either a plain list of texts or MultiPickerDialog::ItemTexts, so both public overloads
// share this one way of building and opening the menu. The position and the width of 200 are
// passed on without scaleFactor, and the absent height is left to showPositionDialog.
template <typename Items>
DialogHost::Id openMultiPickerMenu(DialogUtil::MultiPickerCallback callback, Items items, std::vector<int> selected,
                                   double x, double y) {
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* view =
      Gtk::make_managed<MultiPickerDialog>(std::move(items), std::move(selected), std::move(callback), closer(id), 0);
  *id = DialogUtil::showPositionDialog(view, std::nullopt, x, y, 200);
  return *id;
}

}  // namespace

DialogHost::Id DialogUtil::showMultiPickerMenu(MultiPickerCallback callback, std::vector<std::string> items,
                                               std::vector<int> selected, double x, double y) {
  return openMultiPickerMenu(std::move(callback), std::move(items), std::move(selected), x, y);
}

DialogHost::Id DialogUtil::showMultiPickerMenu(MultiPickerCallback callback,
                                               std::function<std::vector<std::string>()> items,
                                               std::vector<int> selected, double x, double y) {
  // The provider is wrapped, not called, here: calling it would fix the texts at opening and lose
  // the later language switch.
  return openMultiPickerMenu(std::move(callback), MultiPickerDialog::ItemTexts(std::move(items)),
                             std::move(selected), x, y);
}

}  // namespace moravin
