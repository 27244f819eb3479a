// The content of the date pickers' flyout: year, month and (optionally) day columns in
// the locale's order and widths over the highlight band, then cancel and confirm. It
// edits its own date (time of day kept); only confirm reports, then the flyout closes.
// A language switch while it is open shows the rows (month names, year and day texts) in
// the new language, the columns in its order. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "components/picker/model/date_picker_rules.h"
#include "components/picker/picker_footer.h"
#include "components/picker/picker_list_column.h"
#include "framework/lifetime.h"
#include "res/language/app_locale.h"

namespace moravin {

class DatePickerContentPopUp final : public Gtk::Box {
 public:
  DatePickerContentPopUp(const DateTime& start, std::function<void(const DateTime&)> onConfirm,
                         std::function<void()> close, bool showDay, const AppLocale& locale);

  [[nodiscard]] const DateTime& localDate() const { return localDate_; }
  // The column of a field, or nullptr when it is not shown.
  [[nodiscard]] PickerListColumn* column(DatePickerField field);
  [[nodiscard]] PickerFooter& footer() { return *footer_; }
  // A column settled on a new date (applied after the current frame).
  void handleDateChanged(const DateTime& date);

 private:
  void apply(const DateTime& date);
  void refreshCurrentRows();
  void retranslate();
  // The shown fields left to right with their flex, in the current language.
  [[nodiscard]] std::vector<std::pair<DatePickerField, int>> layout() const;
  // (Re)builds the columns in `row_` for the current language and date.
  void buildColumns();
  DateTime localDate_;
  AppLocale locale_;
  bool showDay_;
  Gtk::Box* row_ = nullptr;
  std::map<DatePickerField, PickerListColumn*> columns_;
  PickerFooter* footer_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Lifetime lifetime_;
};

}  // namespace moravin
