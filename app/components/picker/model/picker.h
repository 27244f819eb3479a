// One opening of the wheel sheet: the adapter, the selected row of every column, the
// texts of header and footer and the callbacks. The caller owns it and its adapter; the
// sheet's view registers how to rebuild a column and how to move a wheel, and forgets
// both when it closes. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "components/picker/model/picker_adapter.h"

namespace moravin {

class Picker final {
 public:
  using OnSelect = std::function<void(Picker&, int column, const std::vector<int>& selecteds)>;
  using OnConfirm = std::function<void(Picker&, const std::vector<int>& selecteds)>;

  // Hooks of the open view (all empty while no sheet shows this picker).
  struct ViewHooks {
    std::function<void(int column)> rebuildColumn;      // re-read rows and row count
    std::function<void(int column, int row)> jumpWheel;  // move a wheel without animation
  };

  Picker(PickerAdapter& adapter, std::string cancelText, std::string confirmText, OnConfirm onConfirm,
         OnSelect onSelect, std::string title);
  Picker(const Picker&) = delete;
  Picker& operator=(const Picker&) = delete;

  [[nodiscard]] PickerAdapter& adapter() { return adapter_; }
  [[nodiscard]] const std::string& title() const { return title_; }
  [[nodiscard]] const std::string& cancelText() const { return cancelText_; }
  [[nodiscard]] const std::string& confirmText() const { return confirmText_; }
  [[nodiscard]] int columnCount() const { return columnCount_; }

  // Ties the adapter to this picker and fills the selected rows (the view calls this
  // when the sheet builds).
  void makePicker();
  // The view starts: rows from the value.
  void attach(ViewHooks hooks);
  void detach() { hooks_ = {}; }
  [[nodiscard]] bool attached() const { return static_cast<bool>(hooks_.rebuildColumn); }

  // A wheel settled on `row`: selects it, updates the value and re-lays what depends on
  // it. Columns whose rows were re-read are reported through the rebuild hook.
  void wheelChanged(int column, int row);
  // The row a wheel whose index ran past its rows is brought back to: the last row of
  // that column's own count (min(own count, shown count) - 1).
  [[nodiscard]] int correctionTarget(int column, int shownCount) const;
  void updateColumn(int index);
  // The sheet's confirm: reports the rows; cancel reports nothing.
  void doConfirm();

  std::vector<int> selecteds;
  // Row heights and wheel shape of the sheet.
  double height = 200;
  double itemExtent = 36;
  double diameterRatio = 1.1;
  double squeeze = 1.45;

 private:
  friend class PickerAdapter;
  PickerAdapter& adapter_;
  std::string cancelText_;
  std::string confirmText_;
  OnConfirm onConfirm_;
  OnSelect onSelect_;
  std::string title_;
  int columnCount_ = 1;
  ViewHooks hooks_;
};

}  // namespace moravin
