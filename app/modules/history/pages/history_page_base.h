// What the version-history pages (day items and notes) share: a title bar with the delete
// button, the title and the close button, and below it the spinner while the versions
// load, the versions as cards (the text as it showed, in the version's colour, its time)
// or the empty state. A click on a card restores it after a confirmation; delete empties
// the history after a confirmation, under the loading overlay. Follows a theme or language
// switch while open. The subclass supplies the versions and the actions. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "framework/lifetime.h"
#include "net/http/api_call_status.h"
#include "services/calendar/usermodel/record_clock.h"
#include "utils/color.h"

namespace moravin {

class HistoryPageBase : public Gtk::Box {
 public:
  ~HistoryPageBase() override;

  // The confirmations; public for tests and the keyboard.
  void onItemTap(std::size_t index);
  void onDelete();

 protected:
  // What a card shows of one version.
  struct VersionView {
    std::string content;  // stored markup
    std::string bgColor;  // stored colour text, "" for the theme's card colour
    std::optional<Color> textColor;
    LocalDateTime time;
  };

  // `close` closes the page with its result (true after a restore); without it the page
  // goes back in its navigator or closes the topmost dialog.
  explicit HistoryPageBase(std::function<void(bool)> close);
  // Connects to the page's controller and builds the page; call from the constructor.
  void attach(Controller& controller);

  [[nodiscard]] virtual bool attached() const = 0;
  [[nodiscard]] virtual ApiCallStatus status() const = 0;
  [[nodiscard]] virtual std::size_t versionCount() const = 0;
  [[nodiscard]] virtual VersionView version(std::size_t index) const = 0;
  // Restores version `index`; false keeps the page open.
  virtual bool recover(std::size_t index) = 0;
  virtual void deleteHistory(std::function<void(bool)> done) = 0;
  // Forgets the controller (it closed before the page).
  virtual void detach() = 0;

 private:
  void buildTitle();
  void refresh();
  void close(bool result);

  std::function<void(bool)> close_;
  Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Lifetime lifetime_;
};

}  // namespace moravin
