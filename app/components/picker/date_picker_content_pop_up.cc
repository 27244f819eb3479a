/*
 * Offers a date as year, month and optional day columns, in the order and proportions of the
 * locale. localDate_ is the single source: the columns' texts, row counts and marked rows are
 * derived from it. A scrolled column proposes a new date to handleDateChanged, which defers to
 * apply; apply stores the date and brings the day and month columns into line. Confirm reports
 * localDate_, and a language switch either refreshes the texts or rebuilds the columns.
 */
#include "components/picker/date_picker_content_pop_up.h"

#include <glibmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include "components/picker/picker_highlight.h"
#include "init/constants.h"
#include "res/language/language_service.h"

namespace moravin {

DatePickerContentPopUp::DatePickerContentPopUp(const DateTime& start, std::function<void(const DateTime&)> onConfirm,
                                               std::function<void()> close, bool showDay, const AppLocale& locale)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), localDate_(start), locale_(locale), showDay_(showDay) {
  auto* area = Gtk::make_managed<Gtk::Overlay>();
  area->add(*Gtk::make_managed<PickerHighlight>());
  row_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  buildColumns();
  area->add_overlay(*row_);
  pack_start(*area, true, true);
  pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false, false);
  const int s5 = static_cast<int>(5 * scaleFactor);
  footer_ = Gtk::make_managed<PickerFooter>(
      close,
      [this, close, onConfirm = std::move(onConfirm)] {
        if (onConfirm) onConfirm(localDate_);  // reported first, then the flyout closes
        if (close) close();
      },
      PickerFooter::Options{static_cast<int>(70 * scaleFactor), static_cast<int>(24 * scaleFactor), true, s5});
  pack_start(*footer_, false, false);
  refreshCurrentRows();
  lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect([this] { retranslate(); }));
}

// Depends only on locale_ and showDay_, so comparing results from before and after a locale change
// tells whether the columns must be rebuilt.
std::vector<std::pair<DatePickerField, int>> DatePickerContentPopUp::layout() const {
  return DatePickerRules::columns(DatePickerRules::getDateOrderFromLocale(locale_),
                                  DatePickerRules::getDateFlexFromLocale(locale_), showDay_);
}

void DatePickerContentPopUp::buildColumns() {
  for (Gtk::Widget* child : row_->get_children()) row_->remove(*child);  // managed: destroyed
  // The removed columns are gone, so their pointers must leave the map before anything looks one
  // up.
  columns_.clear();
  bool first = true;
  for (const auto& [field, share] : layout()) {
    if (!first) row_->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), false, false);
    first = false;
    PickerListColumn* column = nullptr;
    switch (field) {
      case DatePickerField::year:
        // Years count from kStartYear, so row r stands for kStartYear + r.
        column = Gtk::make_managed<PickerListColumn>(
            DatePickerRules::kYearRows, false, DatePickerRules::yearRow(localDate_), [this](int r) {
              return DatePickerRules::yearText(DatePickerRules::kStartYear + r, locale_);
            });
        column->onChanged = [this](int r) { handleDateChanged(DatePickerRules::withYearRow(localDate_, r)); };
        break;
      case DatePickerField::month:
        // Rows count from 0 and months from 1: March is row 2. The text callback reads localDate_
        // when it is called, so the names follow later changes of year.
        column = Gtk::make_managed<PickerListColumn>(
            12, true, localDate_.month() - 1,
            [this](int r) { return DatePickerRules::monthText(localDate_.year(), r + 1, locale_); },
            PickerListColumn::Align::start);
        column->onChanged = [this](int r) { handleDateChanged(DatePickerRules::withMonth(localDate_, r + 1)); };
        break;
      case DatePickerField::day:
        // The row count fits the starting month, for example 30 rows for April; apply adjusts it
        // when the month or year changes.
        column = Gtk::make_managed<PickerListColumn>(
            DatePickerRules::getDaysInMonth(localDate_.month(), localDate_.year()), true, localDate_.day() - 1,
            [this](int r) { return DatePickerRules::dayText(localDate_, r + 1, locale_); });
        column->onChanged = [this](int r) { handleDateChanged(DatePickerRules::withDay(localDate_, r + 1)); };
        break;
    }
    column->onActivate = [this] {
      // Activating a row goes through the confirm button, so it reports and closes just as a click
      // does.
      if (footer_) footer_->confirmButton().clicked();
    };
    // Widths in proportion to the flex: a request per share, all expanding alike.
    column->set_size_request(40 * share, -1);
    row_->pack_start(*column, true, true);
    columns_[field] = column;
  }
  row_->show_all();
}

void DatePickerContentPopUp::retranslate() {
  // Taken before locale_ is replaced, since layout reads it.
  const auto before = layout();
  locale_ = LanguageService::getInstance().appLocale();
  if (layout() == before) {
    for (auto& [field, column] : columns_) column->refreshRowTexts();
    return;
  }
  // The new language orders the columns otherwise: they are laid out again on the same
  // date, and a column that had the keyboard hands it to the new first one.
  bool focused = false;
  for (auto& [field, column] : columns_) focused = focused || column->is_focus();
  buildColumns();
  refreshCurrentRows();
  if (focused) {
    // Separators are placed only between columns, so the first child is a column.
    if (auto* first = dynamic_cast<PickerListColumn*>(row_->get_children().front())) first->grab_focus();
  }
}

// Gives nullptr for a field that is not laid out, such as the day when showDay_ is false; callers
// must test for it.
PickerListColumn* DatePickerContentPopUp::column(DatePickerField field) {
  auto it = columns_.find(field);
  return it == columns_.end() ? nullptr : it->second;
}

void DatePickerContentPopUp::handleDateChanged(const DateTime& date) {
  // Drops a report that changes nothing, such as one for the row already chosen.
  if (date == localDate_) return;
  // After the current frame, so a column is not re-laid while it reports; skipped once
  // the flyout has gone.
  Glib::signal_idle().connect_once([this, date, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) apply(date);
  });
}

void DatePickerContentPopUp::apply(const DateTime& date) {
  // Checked again because localDate_ may have moved on between queueing and this call; a second
  // queued copy of the same date ends here.
  if (date == localDate_) return;
  localDate_ = date;
  if (PickerListColumn* day = column(DatePickerField::day)) {
    // The row count comes first, so that the row jumped to below exists. Columns are looked up by
    // field at this point, which keeps a deferred change valid even if a language switch has
    // rebuilt them meanwhile.
    day->setRowCount(DatePickerRules::getDaysInMonth(localDate_.month(), localDate_.year()));
    if (day->centredRow() != localDate_.day() - 1) day->jumpTo(localDate_.day() - 1);
    // Redrawn even if the column did not move, because its texts depend on the whole date.
    day->queue_draw();
  }
  if (PickerListColumn* month = column(DatePickerField::month)) {
    if (month->centredRow() != localDate_.month() - 1) month->jumpTo(localDate_.month() - 1);
    month->queue_draw();
  }
  refreshCurrentRows();
}

void DatePickerContentPopUp::refreshCurrentRows() {
  if (PickerListColumn* year = column(DatePickerField::year)) {
    const int current = DatePickerRules::currentYear(localDate_);
    // A current year of 0 means there is none to mark, which the column is told with -1; otherwise
    // the year is turned back into its row.
    year->setCurrentRow(current == 0 ? -1 : current - DatePickerRules::kStartYear);
  }
  if (PickerListColumn* month = column(DatePickerField::month)) month->setCurrentRow(localDate_.month() - 1);
  if (PickerListColumn* day = column(DatePickerField::day)) day->setCurrentRow(localDate_.day() - 1);
}

}  // namespace moravin
