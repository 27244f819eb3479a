// The first day editor as a full page: the back button, the date (a tap picks another)
// and the cell settings in its header; the date's events and the day's rows on a card in
// the day's colour; and the bottom bar (complete, colours, new event, reminder and
// countdown, history, save). The page registers its EditorController for as long as it
// lives; leaving the page saves. It follows a theme or language switch while open,
// keeping the rows under edit. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "modules/editor/controllers/editor_controller.h"
#include "modules/editor/pages/editor_page_base.h"
#include "modules/editor/views/line_text_field.h"

namespace moravin {

class LineEventList;
class LineText;

class EditorPage final : public EditorPageBase<EditorController> {
 public:
  // `date` "yyyy-MM-dd"; empty: the route's date, else today. `close` leaves the page
  // (default: back on the nearest navigator).
  explicit EditorPage(std::string date = {}, std::function<void()> close = nullptr);
  ~EditorPage() override;

  [[nodiscard]] LineTextField& field() { return *field_; }
  [[nodiscard]] LineText& rows() { return *rows_; }
  [[nodiscard]] LineEventList& eventList() { return *events_; }
  // The date in the header, as shown.
  [[nodiscard]] std::string dateText() const { return date_.get_text(); }

 private:
  void buildChrome() override;
  void refresh() override;
  void styleCard();
  void openColors();
  void pickDate();
  void saveAndClose();

  // Not a child of the page: the row it edits holds it. The page's destructor lets the
  // rows go first.
  std::unique_ptr<LineTextField> field_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label date_;
  LineEventList* events_ = nullptr;
  LineText* rows_ = nullptr;
};

}  // namespace moravin
