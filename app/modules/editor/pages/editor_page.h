// The first day editor as a full page: the back button, the date (a tap picks another)
// and the cell settings in its header; the date's events and the day's rows on a card in
// the day's colour; and the bottom bar (complete, colours, new event, reminder and
// countdown, history, save). The page registers its EditorController for as long as it
// lives; leaving the page saves. It follows a theme or language switch while open,
// keeping the rows under edit. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/lifetime.h"
#include "modules/editor/controllers/editor_controller.h"
#include "modules/editor/views/line_text_field.h"

namespace Gtk {
class CssProvider;
}

namespace moravin {

class LineEventList;
class LineText;

class EditorPage final : public Gtk::Box {
 public:
  // `date` "yyyy-MM-dd"; empty: the route's date, else today. `close` leaves the page
  // (default: back on the nearest navigator).
  explicit EditorPage(std::string date = {}, std::function<void()> close = nullptr);
  ~EditorPage() override;

  [[nodiscard]] EditorController& controller() { return *controller_; }
  [[nodiscard]] LineTextField& field() { return *field_; }
  [[nodiscard]] LineText& rows() { return *rows_; }
  [[nodiscard]] LineEventList& eventList() { return *events_; }
  // The date in the header, as shown.
  [[nodiscard]] std::string dateText() const { return date_.get_text(); }

 private:
  void buildChrome();
  void refresh();
  void styleCard();
  void openColors();
  void pickDate();
  void saveAndClose();

  // First, so that it goes last, after the rows that may still hold it.
  std::unique_ptr<LineTextField> field_;
  EditorController* controller_ = nullptr;
  std::function<void()> close_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label date_;
  Gtk::EventBox card_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box bottom_{Gtk::ORIENTATION_HORIZONTAL};
  LineEventList* events_ = nullptr;
  LineText* rows_ = nullptr;
  Glib::RefPtr<Gtk::CssProvider> css_;
  std::string eventsKey_;
  Lifetime lifetime_;
};

}  // namespace moravin
