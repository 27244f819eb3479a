// A drop-down of texts: a face showing the chosen entry with a small chevron; a press
// (or Enter/Space on the focused face) opens the list below the face in "menuBg", the
// chosen entry in "bodyText" with a check circle, the others in "subtitleText". Long
// lists scroll; Up/Down move in the list, Enter chooses, Escape or a click outside closes
// it choosing nothing. A choice closes the list and reports the entry's index. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/picker/picker_marks.h"
#include "framework/ui/dialog_host.h"

namespace moravin {

class DropDownButton final : public Gtk::Button {
 public:
  struct Options {
    int minWidth = 80;   // logical px, already scaled by the caller
    int minHeight = 36;
    int maxListHeight = 320;  // taller lists scroll
    const char* faceTextClass = "textBody16";
    const char* entryTextClass = "textSubtitle14";
  };

  DropDownButton(std::vector<std::string> entries, int selected, Options options);
  DropDownButton(std::vector<std::string> entries, int selected) : DropDownButton(std::move(entries), selected, {}) {}
  ~DropDownButton() override;

  // Called with the chosen index on the main loop's next turn after the list closed.
  std::function<void(int)> onChanged;

  [[nodiscard]] int selected() const { return selected_; }
  [[nodiscard]] const std::vector<std::string>& entries() const { return entries_; }
  [[nodiscard]] std::string faceText() const { return faceLabel_.get_text(); }
  // Shows `index` as chosen without reporting it.
  void setSelected(int index);
  void setEntries(std::vector<std::string> entries, int selected);
  // Shows `text` on the face whatever is chosen (a stored value that is no entry).
  void setFaceText(std::string text);
  // A control the open list must leave visible (a dialog's confirm button below the face):
  // the list opens above the face rather than over it, where there is room. nullptr: none.
  void setKeepClear(Gtk::Widget* widget) { keepClear_ = widget; }
  // Draws the face's chevron and the gap before it `scale` times their size (a face shrunk
  // with its texts to fit a narrow place).
  void setFaceScale(double scale);
  [[nodiscard]] const PickerMarks& chevron() const { return chevron_; }

  void popup();
  void popdown();
  [[nodiscard]] bool isOpen() const { return layer_ != 0; }
  // Chooses `index` as a click on its row does (closes the list, reports).
  void choose(int index);
  // The open list (rows in entry order), for keyboard handling and tests.
  [[nodiscard]] Gtk::ListBox* list() { return list_; }

 protected:
  void on_clicked() override;

 private:
  void buildRows();
  void report(int index);
  void focusChosenRow();
  void refreshFace();

  std::vector<std::string> entries_;
  int selected_;
  Options options_;
  std::optional<std::string> faceText_;

  Gtk::Box face_{Gtk::ORIENTATION_HORIZONTAL, kChevronGap};
  Gtk::Label faceLabel_;
  static constexpr int kChevronSize = 8;
  static constexpr int kChevronGap = 8;
  PickerMarks chevron_{PickerMarks::Kind::chevron, kChevronSize};
  // The open list (managed by its layer), nullptr while closed.
  Gtk::ScrolledWindow* scroller_ = nullptr;
  Gtk::ListBox* list_ = nullptr;
  DialogHost::Id layer_ = 0;
  Gtk::Widget* keepClear_ = nullptr;  // a sibling in the same card; outlives the open list
};

}  // namespace moravin
